#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace parlino::host {

struct SaveChoice
{
    enum class Status { Chosen, Cancelled, Unavailable };
    Status status = Status::Unavailable;
    // The chosen path when Chosen.
    QString path;
};

// The system's save dialog: the user picks where a file goes. The suggested name is only a
// suggestion; the path that comes back is the user's choice.
class SaveDialog : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~SaveDialog() override = default;

    // No title, no starting folder (the system's default), no filters, no parent window.
    virtual QCoro::Task<SaveChoice> chooseSavePath(QString suggestedName) = 0;
};

} // namespace parlino::host
