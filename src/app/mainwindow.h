#pragma once

#include <QMainWindow>

#include <optional>

class QLabel;

namespace velmora {

class Defaults;

// The one main window. Closing it hides it (the program goes on in the tray); its content is
// the workspace. Given a store, it keeps its size, place and maximised state there between
// launches.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize kDefaultSize{1200, 760};

    explicit MainWindow(Defaults *defaults = nullptr, QWidget *parent = nullptr);

    // Shows the window and brings it forward (from the tray, a second copy, a command).
    void present();
    // Puts the workspace in place of the window's placeholder; the content then names the window.
    void setContent(QWidget *content);

signals:
    // The window is on screen for the first time since it was opened.
    void appeared();
    // The user closed the window.
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void retranslate();
    void saveGeometryToDefaults();

    Defaults *m_defaults;
    QLabel *m_placeholder; // null once the content is in
    bool m_appeared = false;
    std::optional<QPoint> m_closedAt; // where the window was when it was last closed
};

} // namespace velmora
