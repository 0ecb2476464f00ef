/*
 * Turns a project's review mode on and off and guards the way out with a password whose hash is
 * kept in two databases. Switching off follows a fixed order: the password is confirmed, the
 * windows are closed, the database is changed, and only then are rows and drawings freed, because
 * an open window could still point into them. Setting a password reads both stored copies first
 * and goes on only when neither exists. In both directions the fields in memory change only after
 * the database has taken the new state.
 */
#include "app/project/Review.h"
#include "platform/ProgramFolder.h"

#include "Ordaline/ManageFile.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/Records.h"
#include "app/VeltranoApp.h"
#include "app/project/DialogMima.h"
#include "platform/KillPoint.h"
#include "platform/Message.h"
#include "platform/WxText.h"

#include <sodium.h>
#include <wx/utils.h>

#include <filesystem>
#include <mutex>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

void InitSodium()
{
    // A throw inside call_once leaves the flag unset, so a later call tries again. sodium_init
    // returns 1 when the library is already running, so only a negative result is a failure.
    static std::once_flag once;
    std::call_once(once, [] {
        if (sodium_init() < 0)
            throw std::runtime_error("the password library could not start");
    });
}

using platform::Utf8Path;

// The password in memory is wiped once it has been hashed or checked.
struct WipedText {
    std::string text;
    ~WipedText()
    {
        if (!text.empty())
            sodium_memzero(text.data(), text.size());
    }
};

// An empty text counts as a copy that is not set; callers use this to tell none, one and both
// apart.
struct StoredPasswords {
    std::string project;  // strSHMima
    std::string mark;     // Biaozhi.strFlag
};

StoredPasswords ReadStoredPasswords(Project& project)
{
    ManageFile store;
    StoredPasswords stored;
    stored.project = store.Access_ReadSHMima(project.Db());
    platform::Database mark = ordaline::OpenMarkDatabase(Utf8Path(project.strFolder));
    stored.mark = store.Access_ReadBiaozhi(mark);
    return stored;
}

using platform::ShowFailure;

// A prompt left at its default {} is an empty std::function, which tests false, so the dialog is
// used.
std::optional<std::string> Ask(const ReviewPasswordPrompt& prompt, wxWindow* parent)
{
    return prompt ? prompt(parent) : AskReviewPassword(parent);
}

// Frees what the project holds in memory and closes its database; the
// project tree opens and loads it again on the next click.
void UnloadProject(Project& project)
{
    CVeltranoApp& app = wxGetApp();
    // A copied drawing of this project is gone with it; a new drawing could
    // later take the freed address and be pasted in its place.
    if (app.m_pCopiedDrawingProject == &project) {
        app.m_pCopiedDrawingProject = nullptr;
        app.m_pCopiedDrawing = nullptr;
    }
    project.pTable->listRow.clear();
    project.listDrawing.clear();
    ManageFile().Access_Close(project);
}

}  // namespace

std::string HashReviewPassword(std::string_view password)
{
    InitSodium();
    // The size includes the ending zero, which the library writes. The text also carries the salt
    // and the limits, so verifying needs nothing else.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("not enough memory to protect the password");
    return std::string(out);
}

bool VerifyReviewPassword(std::string_view stored, std::string_view password)
{
    // The constant counts the ending zero, so a text that long cannot be a stored hash.
    if (stored.empty() || stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    InitSodium();
    // A string_view need not end in a zero, but the library reads a C string, hence the copy.
    const std::string terminated(stored);
    return crypto_pwhash_str_verify(terminated.c_str(), password.data(), password.size()) == 0;
}

bool SwitchReviewOn(wxWindow* parent, Project& project)
{
    try {
        ManageFile().Access_ShenjiOn(project.Db());
    } catch (const std::exception& e) {
        ShowFailure(parent, platform::ToWx("审核状态无法打开。"), e, platform::MessageIcon::Error);
        return false;
    }
    // Reached only once the database has switched, so a failure leaves the flag and the rows as
    // they were.
    project.iShenji = 1;
    for (const auto& row : project.pTable->listRow)
        ForEachRowPart(*row, [](RowData& part) {
            part.strOldJisuanshi = part.strGong;
            part.strOldBeishu = part.strXishu;
        });
    return true;
}

bool ConfirmReviewPassword(wxWindow* parent, Project& project, const ReviewPasswordPrompt& prompt)
{
    const wxString refused = platform::ToWx("密码错误，请输入正确密码");
    StoredPasswords stored;
    try {
        stored = ReadStoredPasswords(project);
    } catch (const std::exception& e) {
        ShowFailure(parent, platform::ToWx("审核密码无法读取。"), e, platform::MessageIcon::Error);
        return false;
    }
    if (stored.project.empty() && stored.mark.empty())
        return true;
    // Both empty has already returned, so this means exactly one copy is set.
    if (stored.project.empty() || stored.mark.empty()) {
        platform::Inform(refused, parent);
        return false;
    }
    std::optional<std::string> answer = Ask(prompt, parent);
    // Only a missing answer is a cancel; an empty typed text goes on and is checked like any
    // other.
    if (!answer) {
        platform::Inform(refused, parent);
        return false;
    }
    const WipedText typed{std::move(*answer)};
    bool matches = false;
    {
        wxBusyCursor busy;
        // Each check is a slow hash; when the first fails, the second is skipped.
        matches = VerifyReviewPassword(stored.project, typed.text) && VerifyReviewPassword(stored.mark, typed.text);
    }
    if (!matches)
        platform::Inform(refused, parent);
    return matches;
}

bool SwitchReviewOff(wxWindow* parent, Project& project, const CloseProjectWindows& closeWindows,
                     const ReviewPasswordPrompt& prompt)
{
    if (!ConfirmReviewPassword(parent, project, prompt))
        return false;
    // Asked before the database is touched, so a window that refuses to close leaves review mode
    // fully on.
    if (closeWindows && !closeWindows(project))
        return false;
    try {
        ManageFile().Access_ShenjiOff(project.Db());
    } catch (const std::exception& e) {
        ShowFailure(parent, platform::ToWx("审核状态无法关闭。"), e, platform::MessageIcon::Error);
        return false;
    }
    project.iShenji = 0;
    // The rows in memory still show the state before the purge, so they are dropped, not
    // corrected.
    UnloadProject(project);
    return true;
}

void OnSwitchReview(wxWindow* parent, Project& project, const CloseProjectWindows& closeWindows,
                    const ReviewPasswordPrompt& prompt)
{
    // After a failed switch the flag keeps its value, so the next command tries the same direction
    // again.
    if (project.iShenji)
        SwitchReviewOff(parent, project, closeWindows, prompt);
    else
        SwitchReviewOn(parent, project);
}

void StoreReviewPassword(Project& project, std::string_view password)
{
    // Two hashes with salts of their own: the copies do not even reveal that
    // they hold the same password.
    const std::string projectCopy = HashReviewPassword(password);
    const std::string markCopy = HashReviewPassword(password);

    // Both copies or neither, even when the program is killed: a single copy
    // would lock review mode on for good. The mark database is attached to
    // the project's, and one transaction writes both.
    ManageFile store;
    platform::Database& db = project.Db();
    // Only the path is kept; this temporary connection ends with the statement, before the file is
    // attached below.
    const fs::path markFile = ordaline::OpenMarkDatabase(Utf8Path(project.strFolder)).Path();
    {
        // Declared before the transaction and so destroyed after it: SQLite cannot detach a
        // database while a transaction is open.
        const AttachedDatabase mark(db, markFile, "mark");
        platform::Transaction tx(db);
        store.Access_UpdataSHMima(db, projectCopy);
        platform::KillPoint("review.password.project");
        store.Access_WriteBiaozhi(db, markCopy, mark.Schema());
        platform::KillPoint("review.password.mark");
        tx.Commit();
    }
    project.strSHMima = projectCopy;
}

bool OnSetReviewPassword(wxWindow* parent, Project& project, const ReviewPasswordPrompt& prompt)
{
    try {
        const StoredPasswords stored = ReadStoredPasswords(project);
        if (!stored.project.empty() || !stored.mark.empty()) {
            platform::Inform(platform::ToWx("本工程已经设置过审核密码，不允许再次设置！"), parent);
            return false;
        }
        std::optional<std::string> answer = Ask(prompt, parent);
        if (!answer)
            return false;
        // Lives inside the try, so after a throw the text is wiped before the handler shows its
        // message.
        const WipedText typed{std::move(*answer)};
        wxBusyCursor busy;
        StoreReviewPassword(project, typed.text);
        return true;
    } catch (const std::exception& e) {
        ShowFailure(parent, platform::ToWx("审核密码无法保存。"), e, platform::MessageIcon::Error);
        return false;
    }
}
