#include "Wnd/Commands.h"

#include <utility>

namespace Wnd {

void CmdUI::Enable(bool on)
{
    m_enableChanged = true;
    ApplyEnable(on);
}

void CmdUI::SetCheck(int check)
{
    ApplyCheck(check);
}

void CmdUI::SetRadio(bool on)
{
    ApplyRadio(on);
}

void CmdUI::SetText(const QString& text)
{
    ApplyText(text);
}

bool CmdUI::DoUpdate(CommandTarget& target, bool disableIfNoHandler)
{
    m_enableChanged = false;
    const bool answered = target.OnCmdMsg(id, cmdUpdate, this);
    if (disableIfNoHandler && !m_enableChanged)
        ApplyEnable(target.OnCmdMsg(id, cmdHasHandler, this));
    return answered;
}

void CommandTarget::On(int id, Handler handler)
{
    m_commands.push_back({id, id, [handler = std::move(handler)](int) { handler(); }, {}});
}

void CommandTarget::OnRange(int first, int last, RangeHandler handler)
{
    m_commands.push_back({first, last, std::move(handler), {}});
}

void CommandTarget::OnUpdate(int id, UpdateHandler handler)
{
    m_updates.push_back({id, id, {}, std::move(handler)});
}

void CommandTarget::OnUpdateRange(int first, int last, UpdateHandler handler)
{
    m_updates.push_back({first, last, {}, std::move(handler)});
}

bool CommandTarget::HandleOwn(int id, int code, CmdUI* ui)
{
    if (code == cmdUpdate) {
        if (!ui)
            return false;
        for (const Entry& entry : m_updates)
            if (id >= entry.first && id <= entry.last) {
                // Copied: a handler may change the tables.
                const UpdateHandler handler = entry.update;
                handler(*ui);
                return true;
            }
        return false;
    }
    for (const Entry& entry : m_commands)
        if (id >= entry.first && id <= entry.last) {
            if (code == cmdCommand) {
                const RangeHandler handler = entry.command;
                handler(id);
            }
            return true;
        }
    return false;
}

bool CommandTarget::OnCmdMsg(int id, int code, CmdUI* ui)
{
    return HandleOwn(id, code, ui);
}

bool CommandTarget::SendCommand(int id)
{
    RecordingCmdUI state(id);
    OnCmdMsg(id, cmdUpdate, &state);
    if (state.enabled && !*state.enabled)
        return false;
    return OnCmdMsg(id, cmdCommand, nullptr);
}

void CommandTarget::OnInitMenuPopup(QMenu*) {}

} // namespace Wnd
