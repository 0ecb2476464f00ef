// The one way the program shows a message box or asks a question.
//
// Every message and question of the program goes through ShowMessage, so that
// tests can answer them without a window blocking (MessageRecorder) and so
// that a worker thread can ask too: off the user-interface thread the call is
// handed to that thread and waits for the answer, which requires the UI thread
// to keep serving events meanwhile (the progress dialog's modal loop does).
#pragma once

#include <wx/string.h>

#include <exception>
#include <functional>
#include <vector>

class wxWindow;

namespace platform {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageIcon { Information, Warning, Error, Question };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct ShownMessage {
    wxString text;
    wxString caption;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::Information;
};

// Shows text with the program's caption; returns the button pressed. Closing
// the box without a button counts as Cancel, or as No where there is no Cancel.
MessageAnswer ShowMessage(const wxString& text,
                          MessageButtons buttons = MessageButtons::Ok,
                          MessageIcon icon = MessageIcon::Information,
                          wxWindow* parent = nullptr);

// The two shapes nearly every caller needs.
inline void Inform(const wxString& text, wxWindow* parent = nullptr)
{
    ShowMessage(text, MessageButtons::Ok, MessageIcon::Information, parent);
}
inline bool AskYesNo(const wxString& text, wxWindow* parent = nullptr)
{
    return ShowMessage(text, MessageButtons::YesNo, MessageIcon::Question, parent) ==
           MessageAnswer::Yes;
}
// The question before a window with unsaved edits is left: Yes saves, No
// leaves them, Cancel (Esc and the box's close too) stays in the window with
// the edits.
inline MessageAnswer AskSaveOnLeaving(const wxString& text, wxWindow* parent = nullptr)
{
    return ShowMessage(text, MessageButtons::YesNoCancel, MessageIcon::Question, parent);
}
// What failed, then the reason in the program's words (FailureText), in one
// message.
void ShowFailure(wxWindow* parent, const wxString& what, const std::exception& e,
                 MessageIcon icon = MessageIcon::Warning);
// The same with the reason's first line only (FailureReason): for a file
// refused on its scratch copy, `what` naming the file the user chose.
void ShowRefusal(wxWindow* parent, const wxString& what, const std::exception& e);

using MessageHandler = std::function<MessageAnswer(const ShownMessage&)>;

// Replaces the handler behind ShowMessage (an empty one restores the real
// message box); returns the previous one.
MessageHandler SetMessageHandler(MessageHandler handler);

// Test seam: while alive, every message is recorded instead of shown and
// answered from the queue given with Answer(), then with the default answer.
class MessageRecorder {
public:
    explicit MessageRecorder(MessageAnswer defaultAnswer = MessageAnswer::Ok);
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    void Answer(MessageAnswer next) { m_queue.push_back(next); }
    const std::vector<ShownMessage>& Shown() const { return m_shown; }
    // The texts shown so far, in order; handy for EXPECT_THAT.
    std::vector<wxString> Texts() const;
    void Clear() { m_shown.clear(); }

private:
    MessageAnswer Handle(const ShownMessage& message);

    MessageAnswer m_default;
    std::vector<MessageAnswer> m_queue;
    std::vector<ShownMessage> m_shown;
    MessageHandler m_previous;
};

}  // namespace platform
