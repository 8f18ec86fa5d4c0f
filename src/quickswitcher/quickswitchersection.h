#pragma once

#include "quickswitcher/quickswitcheritem.h"
#include "quickswitcher/quickswitcherscope.h"

#include <QList>
#include <QString>

namespace velmora {

// A run of quick switcher results under one heading: "pages", "tools", "notes", "history", or a
// tool group's id ("audio", "meetings", "documents", "writing").
struct QuickSwitcherSection {
    QString id;
    QString title; // in the interface language
    QList<QuickSwitcherItem> items;

    bool operator==(const QuickSwitcherSection &) const = default;

    // The section of a scope's results, titled as its chip.
    static QuickSwitcherSection of(QuickSwitcherScope scope, QList<QuickSwitcherItem> items) {
        return {toString(scope), quickSwitcherScopeTitle(scope), std::move(items)};
    }
};

} // namespace velmora
