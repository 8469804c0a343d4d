// The calls a program makes at its start, under their public names (the
// headers that declare them say which): each hands over to the kit's own.
#include "app/Application.h"
#include "app/Messenger.h"
#include "app/StartTrace.h"
#include "app/StartUp.h"
#include "app/StartWatch.h"
#include "server/Fonts.h"

#include <utility>

void trace_start_phase(const char* phase)
{
    kit::TracePhase(phase);
}

void watch_start_up(void (*givenUp)(const char* message))
{
    kit::WatchStartUp(givenUp);
}

void set_app_flags(uint32 flags)
{
    kit::SetAppFlags(flags);
}

BMessenger messenger_for(const void* looper)
{
    return kit::MessengerFor(looper);
}

void start_font_loading(std::function<void()> then)
{
    kit::StartFontLoading(std::move(then));
}

void set_fontconfig_loader(void (*wait)())
{
    kit::SetFontconfigLoader(wait);
}

void prepare_fontset(const BFontSpec& font, const char* sample)
{
    kit::PrepareFontset(font, sample);
}

void open_face_ahead(const BFontSpec& font, const char* sample)
{
    kit::RunAhead(kit::StartTuning::Faces, [font, sample] { kit::OpenFaceAhead(font, sample); });
}

bool has_font_for_language(const char* language)
{
    return kit::HasFontForLanguage(language);
}

BFontSpec standard_font_spec(BStandardFont which)
{
    return kit::StandardFontSpec(which);
}
