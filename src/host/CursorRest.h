#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

namespace parlino::host {

// The text cursor stops blinking once nobody has typed, clicked or scrolled for a while, and
// blinks again with the next input, as desktop toolkits do. Each blink repaints the whole window,
// which a software renderer pays for in full, so a focused field left alone would otherwise cost
// CPU for as long as the window is open.
class CursorRest : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kRestAfter{10000};

    explicit CursorRest(QObject* parent = nullptr,
                        std::chrono::milliseconds restAfter = kRestAfter);
    ~CursorRest() override;

    bool resting() const { return m_resting; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wake();
    void rest();

    int m_flashTime = 0; // the platform's blink period, given back on input
    bool m_resting = false;
    QTimer m_idle;
};

} // namespace parlino::host
