#pragma once

#include "workspace/workspacetool.h"

#include <QPointer>
#include <QWidget>

#include <array>

namespace velmora {

class AppNavigation;
class Button;
class DictationCoordinator;
class LaunchpadEditor;
class NotesStore;
class StyledLabel;
class ToolHandoff;

// Home's "Quick start" box: type, paste or dictate, then save the text as a note or hand it to
// Translate, Summarize or Proofread. The text is the notes store's quick note, kept as a draft
// across launches; the box owns only the editor's focus and the short "Saved to Notes." status.
class HomeLaunchpad : public QWidget {
    Q_OBJECT
public:
    struct Services {
        NotesStore *notes = nullptr;
        ToolHandoff *handoff = nullptr;
        AppNavigation *navigation = nullptr;
        // None: the dictate button does nothing but focus the box.
        DictationCoordinator *dictation = nullptr;
    };

    static constexpr int kSavedMilliseconds = 2000;
    static constexpr std::array<WorkspaceTool, 3> kTools{WorkspaceTool::Translate, WorkspaceTool::Summarize,
                                                         WorkspaceTool::Proofread};

    explicit HomeLaunchpad(Services services, QWidget *parent = nullptr);

    LaunchpadEditor *editor() const { return m_editor; }
    Button *saveButton() const { return m_save; }
    Button *dictateButton() const { return m_dictate; }
    Button *toolButton(WorkspaceTool tool) const;
    // Which of the four action rows shows (1: every title, 4: icons only).
    int candidate() const { return m_candidate; }
    bool saved() const { return m_saved; }
    QString statusText() const;
    // Under the box: that nothing typed here is being saved and why, and that a Save Note
    // failed and kept the text; empty when all is well.
    QString noticeText() const;
    StyledLabel *notice() const { return m_notice; }

    // Save Note (and Ctrl+Return): a blank box only takes the focus. The text stays in the box
    // until its note has reached the Library.
    void saveNote();
    // A tool button: the tool's page opens with the box's text, or empty for a blank box.
    void send(WorkspaceTool tool);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void retranslate();
    void updateStatus();
    void updateNotice();
    void chooseRow();
    // A Save Note's note reached the Library, or did not.
    void saveEnded(bool saved);
    // The Library took a write: a failed Save Note's cause is no longer so.
    void writtenAgain();
    void applyCandidate(int candidate);

    Services m_services;
    StyledLabel *m_title;
    QWidget *m_box;
    QWidget *m_row;
    Button *m_dictate;
    std::array<Button *, 3> m_tools{};
    Button *m_save;
    LaunchpadEditor *m_editor;
    StyledLabel *m_notice;
    int m_candidate = 1;
    bool m_saved = false;
    // The last Save Note made no note; cleared by the next one that does.
    bool m_saveFailed = false;
};

} // namespace velmora
