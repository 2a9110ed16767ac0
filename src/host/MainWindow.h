#pragma once

#include <QPointer>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWindow>

namespace parlino::host {

inline constexpr const char kMainWindowLabel[] = "main";
inline constexpr const char kRootViewUrl[] = "qrc:/qt/qml/Parlino/qml/shell/Root.qml";

// The one main window. It is never destroyed while the process runs: a close request hides it.
// Its content is the root view of the current interface, built by an engine that lives exactly
// as long as that interface; restarting the interface swaps the root and keeps the window.
class MainWindow : public QQuickWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWindow* parent = nullptr);
    ~MainWindow() override;

    bool loadRoot(QQmlEngine& engine, const QUrl& url = QUrl(QString::fromLatin1(kRootViewUrl)));
    void clearRoot();
    QQuickItem* rootObject() const { return m_root; }
    const QList<QQmlError>& errors() const { return m_errors; }

signals:
    void closeRequested();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QQuickItem> m_root;
    QList<QQmlError> m_errors;
};

QWindow* findWindow(const QString& label);

// Unminimizes, shows, raises and focuses the window labelled "main"; does nothing when it is
// missing.
void show_main_window();

} // namespace parlino::host
