#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

// The tool catalogue, in the order every list of tools shows them. The stored form of a tool is
// its case name ("extractText", "voiceCompose"…): it is kept in History, the pinned tools and
// the History filter, so it never changes.
enum class WorkspaceTool {
    Dictation,
    VoiceCompose,
    TranscribeFile,
    RecordMeeting,
    MeetingMinutes,
    ActionItems,
    Translate,
    Summarize,
    Redact,
    ExtractText,
    Proofread,
    Humanize,
};

enum class ToolGroup;

// A tool its feature adds to the catalogue, after the built-in ones: its stored form, its name
// and description (asked for in the current interface language), its symbol and its sidebar
// group.
struct AddedTool {
    QString raw;
    std::function<QString()> name;
    std::function<QString()> summary;
    QString symbol;
    ToolGroup group;
};
// Adds the tool and gives its value; a stored form already in the catalogue gives that tool (an
// added one takes the new texts). The catalogue is the program's one list of tools, like the
// built-in table it extends; main thread only.
WorkspaceTool addTool(AddedTool tool);
// Takes an added tool out of the catalogue again (its feature is gone); its value is not reused.
void removeTool(WorkspaceTool tool);
// The sidebar group of an added tool; none for a built-in one.
std::optional<ToolGroup> addedToolGroup(WorkspaceTool tool);

// The built-in tools and then the added ones, in catalogue order.
const QList<WorkspaceTool> &allTools();

QString toString(WorkspaceTool tool);
// Exact, case-sensitive match against the stored forms; anything else is no tool.
std::optional<WorkspaceTool> workspaceToolFromString(const QString &raw);

// The tool's name and one-line description in the current interface language.
QString toolName(WorkspaceTool tool);
QString toolSummary(WorkspaceTool tool);
// The symbol name the icon table maps to an icon.
QString toolSymbol(WorkspaceTool tool);

inline size_t qHash(WorkspaceTool tool, size_t seed = 0) {
    return ::qHash(int(tool), seed);
}

} // namespace velmora
