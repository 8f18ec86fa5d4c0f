#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace velmora {

// What a text tool's page measures the same way whatever the tool: the count under its text and
// the split of its two panes.
struct TextToolCount {
    // From this many characters on, the count is shown against the limit.
    static constexpr qint64 kNearLimit = 4500;
    // Between the two panes.
    static constexpr int kPaneGap = 12;

    // The count of the text: none for an empty one, the plain count below kNearLimit, then the
    // count against the limit, both numbers grouped as the interface language writes them.
    static std::optional<QString> note(qint64 characters, qint64 limit, const std::function<QString(int)> &plain,
                                       const std::function<QString(const QString &, const QString &)> &nearLimit);
    // The widths of the text pane and the result pane for the width offered to both: the text
    // pane takes the smaller half, an odd pixel goes to the result.
    static std::pair<int, int> paneWidths(int width);
};

} // namespace velmora
