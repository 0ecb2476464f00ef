#include "platform/Message.h"

#include "platform/DialogPlacement.h"
#include "platform/FailureText.h"
#include "platform/Worker.h"

#include <wx/app.h>
#include <wx/msgdlg.h>  // before the generic box, which derives from its base
#include <wx/generic/msgdlgg.h>

#include <future>
#include <mutex>

namespace platform {

namespace {

std::mutex g_handlerMutex;
MessageHandler g_handler;

long StyleOf(const ShownMessage& m)
{
    long style = 0;
    switch (m.buttons) {
    case MessageButtons::Ok: style |= wxOK; break;
    case MessageButtons::OkCancel: style |= wxOK | wxCANCEL; break;
    case MessageButtons::YesNo: style |= wxYES_NO; break;
    case MessageButtons::YesNoCancel: style |= wxYES_NO | wxCANCEL; break;
    }
    switch (m.icon) {
    case MessageIcon::Information: style |= wxICON_INFORMATION; break;
    case MessageIcon::Warning: style |= wxICON_WARNING; break;
    case MessageIcon::Error: style |= wxICON_ERROR; break;
    case MessageIcon::Question: style |= wxICON_QUESTION; break;
    }
    return style;
}

// The button Escape and the close box press. Left to the framework, a box
// without Cancel takes its affirmative button, so Escape would answer Yes.
int EscapeIdOf(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok: return wxID_OK;
    case MessageButtons::YesNo: return wxID_NO;
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel: break;
    }
    return wxID_CANCEL;
}

MessageAnswer ShowReal(const ShownMessage& m, wxWindow* parent)
{
    // The framework's own dialog rather than the native one: it is a window
    // of ours, which window tests can find and answer like a user. It centres
    // on the window that holds the asking pane, not on the pane.
    wxGenericMessageDialog dialog(OwnerOf(parent), m.text, m.caption, StyleOf(m));
    dialog.SetEscapeId(EscapeIdOf(m.buttons));
    switch (dialog.ShowModal()) {
    case wxID_OK: return MessageAnswer::Ok;
    case wxID_YES: return MessageAnswer::Yes;
    case wxID_NO: return MessageAnswer::No;
    default:
        return m.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Cancel;
    }
}

MessageAnswer ShowOnUiThread(const ShownMessage& m, wxWindow* parent)
{
    MessageHandler handler;
    {
        std::lock_guard lock(g_handlerMutex);
        handler = g_handler;
    }
    return handler ? handler(m) : ShowReal(m, parent);
}

}  // namespace

MessageAnswer ShowMessage(const wxString& text, MessageButtons buttons, MessageIcon icon,
                          wxWindow* parent)
{
    ShownMessage m;
    m.text = text;
    m.caption = wxTheApp ? wxTheApp->GetAppDisplayName() : wxString();
    m.buttons = buttons;
    m.icon = icon;
    if (IsUiThread())
        return ShowOnUiThread(m, parent);

    // A worker's question: ask on the UI thread and wait for the answer. The
    // parent is not passed on, since the window may be gone by then.
    auto answer = std::make_shared<std::promise<MessageAnswer>>();
    auto result = answer->get_future();
    PostToUi([m, answer] { answer->set_value(ShowOnUiThread(m, nullptr)); });
    return result.get();
}

MessageHandler SetMessageHandler(MessageHandler handler)
{
    std::lock_guard lock(g_handlerMutex);
    MessageHandler previous = std::move(g_handler);
    g_handler = std::move(handler);
    return previous;
}

MessageRecorder::MessageRecorder(MessageAnswer defaultAnswer) : m_default(defaultAnswer)
{
    m_previous = SetMessageHandler([this](const ShownMessage& m) { return Handle(m); });
}

MessageRecorder::~MessageRecorder()
{
    SetMessageHandler(std::move(m_previous));
}

std::vector<wxString> MessageRecorder::Texts() const
{
    std::vector<wxString> texts;
    for (const auto& m : m_shown)
        texts.push_back(m.text);
    return texts;
}

MessageAnswer MessageRecorder::Handle(const ShownMessage& message)
{
    m_shown.push_back(message);
    if (m_queue.empty())
        return m_default;
    MessageAnswer next = m_queue.front();
    m_queue.erase(m_queue.begin());
    return next;
}

void ShowFailure(wxWindow* parent, const wxString& what, const std::exception& e, MessageIcon icon)
{
    ShowMessage(what + wxString("\n") + wxString::FromUTF8(FailureText(e)), MessageButtons::Ok, icon, parent);
}

void ShowRefusal(wxWindow* parent, const wxString& what, const std::exception& e)
{
    ShowMessage(what + wxString("\n") + wxString::FromUTF8(FailureReason(e)), MessageButtons::Ok,
                MessageIcon::Warning, parent);
}

}  // namespace platform
