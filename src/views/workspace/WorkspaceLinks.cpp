#include "views/workspace/WorkspaceLinks.h"

namespace parlino::views {

WorkspaceLinks& workspaceLinks()
{
    static WorkspaceLinks links;
    return links;
}

} // namespace parlino::views
