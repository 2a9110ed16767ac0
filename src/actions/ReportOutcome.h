#pragma once

// What a report of a message tells the user, in a channel or a conversation alike.

#include "i18n/Dictionary.h"
#include "service/ErrorMessage.h"
#include "service/Result.h"
#include "state/ToastStore.h"

namespace parlino::actions {

// True when the dialog may close: sent, or the message was reported before (409).
inline bool announceReport(state::ToastStore& toasts, const service::Result<service::Done>& answer)
{
    if (answer.ok()) {
        toasts.success(i18n::translate(QStringLiteral("chat.reportSent")));
        return true;
    }
    if (answer.error().status == 409) {
        toasts.info(i18n::translate(QStringLiteral("chat.reportAlreadySent")));
        return true;
    }
    toasts.error(service::errorMessage(answer.error(), QStringLiteral("chat.reportFailed")));
    return false;
}

} // namespace parlino::actions
