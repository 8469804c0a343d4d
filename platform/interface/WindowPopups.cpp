// Where a window's input goes before its views: the popups it owns (a
// menu's surfaces), which an event names by surface id, and the event
// filters that see every event first.
#include "interface/Window.h"

#include "app/Message.h"
#include "interface/Canvas.h"
#include "interface/EventFilter.h"
#include "interface/InternalEvents.h"
#include "interface/Popup.h"
#include "interface/View.h"

#include <algorithm>

void BWindow::PopupOpened(kit::Popup* popup)
{
    popups.emplace_back(popup);
}

void BWindow::PopupClosed(kit::Popup* popup)
{
    auto it = std::find_if(popups.begin(), popups.end(),
        [popup](const std::unique_ptr<kit::Popup>& p) { return p.get() == popup; });
    if (it == popups.end())
        return;
    // Deleted after the current message: the caller may be one of its views.
    closedPopups.push_back(std::move(*it));
    popups.erase(it);
}

bool BWindow::HasPopup(const kit::Popup* popup) const
{
    return std::any_of(popups.begin(), popups.end(),
        [popup](const std::unique_ptr<kit::Popup>& p) { return p.get() == popup; });
}

kit::Popup* BWindow::EventPopup(const BMessage* event, bool* fromPopup) const
{
    const auto* source = kit::InternalOf<kit::PopupSource>(event);
    *fromPopup = source != nullptr;
    if (!source || source->surface == 0)
        return nullptr;
    for (const auto& p : popups)
        if (p->GetCanvas()->ServerId() == source->surface)
            return p.get();
    return nullptr;
}

void BWindow::DeleteClosedPopups()
{
    for (auto& p : closedPopups) {
        BView* root = p->RootView();
        for (BView* v = mouseView; v; v = v->Parent())
            if (v == root)
                mouseView = nullptr;
        for (BView* v = captureView; v; v = v->Parent())
            if (v == root)
                captureView = nullptr;
    }
    closedPopups.clear();
}

void BWindow::SetEventFilter(kit::EventFilter* filter)
{
    filters.clear();
    if (filter)
        filters.push_back(filter);
}

void BWindow::AddEventFilter(kit::EventFilter* filter)
{
    if (filter && std::find(filters.begin(), filters.end(), filter) == filters.end())
        filters.push_back(filter);
}

void BWindow::RemoveEventFilter(kit::EventFilter* filter)
{
    std::erase(filters, filter);
}

bool BWindow::RunFilters(BMessage* msg, kit::Popup* popup)
{
    // A filter may remove itself or others while it runs: walk a copy.
    std::vector<kit::EventFilter*> copy = filters;
    for (auto it = copy.rbegin(); it != copy.rend(); ++it)
        if (std::find(filters.begin(), filters.end(), *it) != filters.end()
            && (*it)->Filter(msg, popup))
            return true;
    return false;
}
