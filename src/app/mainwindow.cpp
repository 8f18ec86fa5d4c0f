#include "app/mainwindow.h"

#include "app/appsettings.h"
#include "core/defaults.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

MainWindow::MainWindow(Defaults *defaults, QWidget *parent)
    : QMainWindow(parent), m_defaults(defaults), m_placeholder(new QLabel(this)) {
    setObjectName(QStringLiteral("main"));
    resize(kDefaultSize);
    // Qt moves a stored place that no screen shows any more (a monitor unplugged) onto one.
    if (m_defaults && m_defaults->isStored(kMainWindowGeometry))
        restoreGeometry(m_defaults->get(kMainWindowGeometry));
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setObjectName(QStringLiteral("placeholder"));
    QFont font = m_placeholder->font();
    font.setPointSizeF(font.pointSizeF() * 2);
    font.setWeight(QFont::DemiBold);
    m_placeholder->setFont(font);
    m_placeholder->setForegroundRole(QPalette::PlaceholderText);
    setCentralWidget(m_placeholder);
    retranslate();
}

void MainWindow::present() {
    // A window shown again after it was closed to the tray asks for the place it had: without
    // that, an X11 window manager places it anew, often at the screen's corner.
    if (!isVisible() && m_closedAt)
        move(*m_closedAt);
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void MainWindow::setContent(QWidget *content) {
    setCentralWidget(content);
    m_placeholder = nullptr;
}

void MainWindow::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (!m_appeared) {
        m_appeared = true;
        emit appeared();
    }
}

void MainWindow::closeEvent(QCloseEvent *event) {
    m_closedAt = pos();
    event->accept();
    m_appeared = false;
    emit closed();
}

void MainWindow::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        saveGeometryToDefaults();
}

void MainWindow::moveEvent(QMoveEvent *event) {
    QMainWindow::moveEvent(event);
    saveGeometryToDefaults();
}

void MainWindow::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    saveGeometryToDefaults();
}

// Every change is stored as it happens (the store gathers the writes): a quit from the tray or
// the session's end may never close the window first.
void MainWindow::saveGeometryToDefaults() {
    if (m_defaults && isVisible())
        m_defaults->set(kMainWindowGeometry, saveGeometry());
}

void MainWindow::retranslate() {
    if (!m_placeholder)
        return;
    setWindowTitle(QCoreApplication::translate("Localizable", "Velmora", "Main window title: the program name"));
    m_placeholder->setText(
        QCoreApplication::translate("Localizable", "Velmora", "Main window title: the program name"));
}

} // namespace velmora
