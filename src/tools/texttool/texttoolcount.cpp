/*
 * Words the character count under a text and splits a page's width between its two panes.
 */
#include "tools/texttool/texttoolcount.h"

#include <QLocale>

#include <algorithm>

namespace velmora {

std::optional<QString> TextToolCount::note(qint64 characters, qint64 limit, const std::function<QString(int)> &plain,
                                           const std::function<QString(const QString &, const QString &)> &nearLimit) {
    if (characters == 0)
        return std::nullopt;
    // Below the threshold the count also fits an int, which the plural form takes.
    if (characters < kNearLimit)
        return plain(static_cast<int>(characters));
    // A long paste reads "100,000", not "100000".
    const QLocale locale;
    return nearLimit(locale.toString(characters), locale.toString(limit));
}

std::pair<int, int> TextToolCount::paneWidths(int width) {
    // A width of 101 gives (101 - 12) / 2 = 44 here and 45 for the result; a width under the gap
    // gives 0 and 0.
    const int text = std::max(0, (width - kPaneGap) / 2);
    return {text, std::max(0, width - text - kPaneGap)};
}

} // namespace velmora
