/*
 * Holds the catalogue of tools: a fixed table of built-in ones, whose value is their index, and a
 * list of tools added while the program runs. Lookups by tool try the added list first, then the
 * table, and give an empty string for a value found in neither. A separate list keeps the order in
 * which tools are presented, so adding and removing must change both lists together.
 */
#include "workspace/workspacetool.h"

#include "workspace/workspacetext.h"

#include <array>
#include <vector>

namespace velmora {

namespace {

// The raw string is what toString() gives and workspaceToolFromString() matches, so changing one
// orphans ids that were stored with it. Name and summary stay untranslated here and are translated
// at each call, which lets them follow the interface language.
struct ToolInfo {
    const char *raw;
    WorkspaceText name;
    WorkspaceText summary;
    const char *symbol;
};

// Indexed by catalogue order.
const std::array<ToolInfo, 12> kTools = {{
    {"dictation", QT_TRANSLATE_NOOP3("Workspace", "Dictation", "Tool name"),
     QT_TRANSLATE_NOOP3("Workspace", "Type with your voice in any app.", "Tool description"), "mic"},
    {"voiceCompose", QT_TRANSLATE_NOOP3("Workspace", "Voice Compose", "Tool name"),
     QT_TRANSLATE_NOOP3("Workspace", "Speak and get an email, bullet points, or clean text.", "Tool description"),
     "text.bubble"},
    {"transcribeFile",
     QT_TRANSLATE_NOOP3("Workspace", "Transcribe File",
                        "Tool name: turns the speech in an audio or video file into text"),
     QT_TRANSLATE_NOOP3("Workspace", "Transcribe audio and video files.", "Tool description"), "waveform"},
    {"recordMeeting", QT_TRANSLATE_NOOP3("Workspace", "Record Meeting", "Tool name"),
     QT_TRANSLATE_NOOP3("Workspace", "Record and transcribe meetings.", "Tool description"), "person.2"},
    {"meetingMinutes", QT_TRANSLATE_NOOP3("Workspace", "Meeting Minutes", "Tool name"),
     QT_TRANSLATE_NOOP3("Workspace", "Bilingual minutes from a meeting transcript.", "Tool description"),
     "list.bullet.rectangle"},
    {"actionItems",
     QT_TRANSLATE_NOOP3("Workspace", "Action Items", "Tool name: the tasks and their owners agreed in a meeting"),
     QT_TRANSLATE_NOOP3("Workspace", "Action items and owners from a meeting.", "Tool description"), "checklist"},
    {"translate", QT_TRANSLATE_NOOP3("Workspace", "Translate", "Tool name"),
     QT_TRANSLATE_NOOP3("Workspace", "Translate between Japanese and English.", "Tool description"),
     "character.bubble"},
    {"summarize", QT_TRANSLATE_NOOP3("Workspace", "Summarize", "Tool name"),
     QT_TRANSLATE_NOOP3("Workspace", "Key points from any text.", "Tool description"), "text.line.3.summary"},
    {"redact", QT_TRANSLATE_NOOP3("Workspace", "Redact", "Tool name: hides personal and sensitive data in a text"),
     QT_TRANSLATE_NOOP3("Workspace", "Hide personal and sensitive data.", "Tool description"), "eye.slash"},
    {"extractText", QT_TRANSLATE_NOOP3("Workspace", "OCR", "Tool name: text recognition from images"),
     QT_TRANSLATE_NOOP3("Workspace", "Text from images and scanned PDFs.", "Tool description"), "doc.text.viewfinder"},
    {"proofread", QT_TRANSLATE_NOOP3("Workspace", "Proofread", "Tool name: fixes typos and grammar in a text"),
     QT_TRANSLATE_NOOP3("Workspace", "Fix typos and grammar in English or Japanese.", "Tool description"),
     "text.badge.checkmark"},
    {"humanize",
     QT_TRANSLATE_NOOP3("Workspace", "Humanize", "Tool name: rewrites machine-written text so it sounds natural"),
     QT_TRANSLATE_NOOP3("Workspace", "Make AI-written text sound natural.", "Tool description"), "person.wave.2"},
}};

struct Added {
    WorkspaceTool tool;
    AddedTool info;
};

// The added tools in the order they came; their values follow the built-in ones.
std::vector<Added> &added() {
    // Made on first use and shared by all the functions below.
    static std::vector<Added> tools;
    return tools;
}

// The first added tool gets 12, right after the built-in values 0 to 11. The counter never goes
// back, so a removed tool's value is not handed to another: remove 12, and the next new tool gets
// 13.
int nextAdded = int(kTools.size());

QList<WorkspaceTool> &catalogue() {
    // Filled once with the built-in tools in table order; later changes come only from addTool()
    // and removeTool().
    static QList<WorkspaceTool> tools = [] {
        QList<WorkspaceTool> list;
        for (std::size_t i = 0; i < kTools.size(); ++i)
            list.append(WorkspaceTool(i));
        return list;
    }();
    return tools;
}

bool isBuiltIn(WorkspaceTool tool) {
    // A negative value becomes a huge one as std::size_t, so it counts as not built in.
    return std::size_t(tool) < kTools.size();
}

const ToolInfo &info(WorkspaceTool tool) {
    // Callers check isBuiltIn() first, since at() throws for a value outside the table.
    return kTools.at(std::size_t(tool));
}

// The pointer leads into the vector, so it must not be kept across addTool() or removeTool(),
// which may move or erase the entries.
const AddedTool *addedInfo(WorkspaceTool tool) {
    for (const Added &entry : added())
        if (entry.tool == tool)
            return &entry.info;
    return nullptr;
}

} // namespace

// The raw string identifies a tool. A known one keeps its value and its place in the catalogue,
// and only its details are replaced. If it belongs to a built-in tool, no entry matches and the
// new details are dropped: adding "redact" returns value 8 and leaves the table's texts in force.
WorkspaceTool addTool(AddedTool tool) {
    if (const std::optional<WorkspaceTool> known = workspaceToolFromString(tool.raw)) {
        for (Added &entry : added()) {
            if (entry.tool == *known) {
                entry.info = std::move(tool);
                break;
            }
        }
        return *known;
    }
    const auto value = WorkspaceTool(nextAdded++);
    added().push_back({value, std::move(tool)});
    catalogue().append(value);
    return value;
}

// Built-in tools cannot be removed. After removal the old value yields empty texts, and adding the
// same raw string again gives a new value.
void removeTool(WorkspaceTool tool) {
    if (isBuiltIn(tool))
        return;
    std::erase_if(added(), [tool](const Added &entry) { return entry.tool == tool; });
    catalogue().removeAll(tool);
}

// None for built-in tools as well as for unknown values.
std::optional<ToolGroup> addedToolGroup(WorkspaceTool tool) {
    const AddedTool *entry = addedInfo(tool);
    return entry ? std::optional(entry->group) : std::nullopt;
}

// This is the live list, not a copy, so a loop over it must not add or remove tools.
const QList<WorkspaceTool> &allTools() {
    return catalogue();
}

QString toString(WorkspaceTool tool) {
    if (const AddedTool *entry = addedInfo(tool))
        return entry->raw;
    return isBuiltIn(tool) ? QString::fromLatin1(info(tool).raw) : QString();
}

// The match is exact and case-sensitive, and the index found is the tool's value: "extractText" is
// at index 9, although its shown name is "OCR".
std::optional<WorkspaceTool> workspaceToolFromString(const QString &raw) {
    for (std::size_t i = 0; i < kTools.size(); ++i) {
        if (raw == QLatin1String(kTools[i].raw))
            return WorkspaceTool(i);
    }
    for (const Added &entry : added())
        if (entry.info.raw == raw)
            return entry.tool;
    return std::nullopt;
}

QString toolName(WorkspaceTool tool) {
    if (const AddedTool *entry = addedInfo(tool))
        return entry->name();
    return isBuiltIn(tool) ? info(tool).name.translated() : QString();
}

QString toolSummary(WorkspaceTool tool) {
    if (const AddedTool *entry = addedInfo(tool))
        return entry->summary();
    return isBuiltIn(tool) ? info(tool).summary.translated() : QString();
}

QString toolSymbol(WorkspaceTool tool) {
    if (const AddedTool *entry = addedInfo(tool))
        return entry->symbol;
    return isBuiltIn(tool) ? QString::fromLatin1(info(tool).symbol) : QString();
}

} // namespace velmora
