// The calls a program makes at its start, public (the headers that declare
// them say which): each hands over to the kit's function of the same name
// in namespace kit.
#include "app/Application.h"
#include "app/Messenger.h"
#include "app/StartTrace.h"
#include "app/StartUp.h"
#include "app/StartWatch.h"
#include "server/Fonts.h"

#include <utility>

void TracePhase(const char* phase)
{
    kit::TracePhase(phase);
}

void WatchStartUp(void (*givenUp)(const char* message))
{
    kit::WatchStartUp(givenUp);
}

void SetAppFlags(uint32 flags)
{
    kit::SetAppFlags(flags);
}

BMessenger MessengerFor(const void* looper)
{
    return kit::MessengerFor(looper);
}

void StartFontLoading(std::function<void()> then)
{
    kit::StartFontLoading(std::move(then));
}

void SetFontconfigLoader(void (*wait)())
{
    kit::SetFontconfigLoader(wait);
}

void LoadFontset(const BFontSpec& font, const char* sample)
{
    kit::PrepareFontset(font, sample);
}

void StartOpeningFace(const BFontSpec& font, const char* sample)
{
    kit::RunAhead(kit::StartTuning::Faces, [font, sample] { kit::OpenFaceAhead(font, sample); });
}

bool HasFontForLanguage(const char* language)
{
    return kit::HasFontForLanguage(language);
}

BFontSpec SystemFontSpec(BStandardFont which)
{
    return kit::StandardFontSpec(which);
}
