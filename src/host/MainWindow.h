#pragma once

#include <QQuickView>

namespace parlino::host {

inline constexpr const char kMainWindowLabel[] = "main";
inline constexpr const char kRootViewUrl[] = "qrc:/qt/qml/Parlino/qml/shell/Root.qml";

// The one main window. It is never destroyed while the process runs: a close request hides it.
class MainWindow : public QQuickView
{
    Q_OBJECT
public:
    explicit MainWindow(QQmlEngine* engine, QWindow* parent = nullptr);

    // Loads (or reloads) the root view from the compiled-in QML.
    bool loadRoot(const QUrl& url = QUrl(QString::fromLatin1(kRootViewUrl)));

signals:
    void closeRequested();

protected:
    bool event(QEvent* event) override;
};

QWindow* findWindow(const QString& label);

// Unminimizes, shows and focuses the window labelled "main"; does nothing when it is missing.
void show_main_window();

} // namespace parlino::host
