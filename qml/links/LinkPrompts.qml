import QtQuick
import Parlino

// Every question a link asks, placed in the root view: external links, invite links and sign-in
// hand-offs.
Item {
    id: prompts
    objectName: "linkPrompts"

    DeepLinkPromptModel { id: prompt }

    ExternalLinkDialog {}
    InvitePreviewDialog { prompt: prompt }
    HandoffConfirmDialog { prompt: prompt }
}
