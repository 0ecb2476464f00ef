// Real parts for the update tests: a local HTTPS server with a throw-away
// certificate, ZIP archives made with minizip, release manifests signed with
// the maker's tool, child processes, and a picture of a folder to compare.
// Targets using it define BREVANTA_UPDATE_SERVER_SCRIPT and
// BREVANTA_UPDATE_SIGN_TOOL and link minizip.
#pragma once

#include "support/BuildPaths.h"
#include <zip.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

inline std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

// A started program with its standard output (and input) on pipes.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv, bool pipeInput = false)
    {
        int out[2], in[2] = {-1, -1};
        if (pipe2(out, O_CLOEXEC) != 0 || (pipeInput && pipe2(in, O_CLOEXEC) != 0))
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        if (pipeInput)
            posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        std::vector<char*> args;
        std::vector<std::string> copies(argv);
        for (auto& arg : copies)
            args.push_back(arg.data());
        args.push_back(nullptr);
        const int rc = posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        m_out = out[0];
        if (pipeInput) {
            ::close(in[0]);
            m_in = in[1];
        }
        if (rc != 0)
            throw std::runtime_error("cannot start " + argv[0]);
    }
    ~ChildProcess()
    {
        CloseInput();
        if (m_pid > 0) {
            if (!Wait(std::chrono::seconds(10)))
                ::kill(m_pid, SIGKILL), Wait(std::chrono::seconds(10));
        }
        if (m_out >= 0)
            ::close(m_out);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void CloseInput()
    {
        if (m_in >= 0)
            ::close(m_in), m_in = -1;
    }
    // One line of its output (without the line end), waiting at most timeout.
    std::string ReadLine(std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        std::string line;
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char c = 0;
            if (::read(m_out, &c, 1) != 1 || c == '\n')
                break;
            line += c;
        }
        return line;
    }
    // Everything it writes until it closes its output (or the time is up).
    std::string ReadToEnd(std::chrono::milliseconds timeout)
    {
        std::string output;
        const auto end = std::chrono::steady_clock::now() + timeout;
        char buffer[4096];
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const ssize_t n = ::read(m_out, buffer, sizeof buffer);
            if (n <= 0)
                break;
            output.append(buffer, static_cast<std::size_t>(n));
        }
        return output;
    }
    // Waits for the end; false when it has not ended in time.
    bool Wait(std::chrono::milliseconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (m_pid > 0) {
            int status = 0;
            const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                m_status = status;
                m_pid = -1;
                break;
            }
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    int ExitCode() const { return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1; }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_in = -1;
    int m_status = -1;
};

// Runs argv to its end and gives its whole output and exit code.
inline std::pair<std::string, int> RunToEnd(const std::vector<std::string>& argv,
                                            std::chrono::seconds timeout = std::chrono::seconds(120))
{
    ChildProcess child(argv);
    const std::string output = child.ReadToEnd(timeout);
    child.Wait(std::chrono::seconds(10));
    return {output, child.ExitCode()};
}

// The local HTTPS server over folder, with its own throw-away certificate
// for 127.0.0.1 ("cert.pem" in work).
class UpdateServer {
public:
    UpdateServer(std::filesystem::path folder, const std::filesystem::path& work)
        : m_folder(std::move(folder)), m_cert(work / "cert.pem"), m_log(work / "requests.log")
    {
        const auto key = work / "key.pem";
        const auto [output, code] = RunToEnd({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                              "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key.string(),
                                              "-out", m_cert.string(), "-days", "1", "-subj", "/CN=127.0.0.1",
                                              "-addext", "subjectAltName=IP:127.0.0.1", "-batch"});
        if (code != 0)
            throw std::runtime_error("openssl failed: " + output);
        WriteWholeFile(m_log, "");
        m_process = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/python3", BREVANTA_UPDATE_SERVER_SCRIPT, m_folder.string(),
                                     m_cert.string(), key.string(), m_log.string()},
            true);
        m_port = m_process->ReadLine();
        if (m_port.empty())
            throw std::runtime_error("the test server did not start");
    }
    std::string Url(const std::string& path) const { return "https://127.0.0.1:" + m_port + "/" + path; }
    const std::filesystem::path& Folder() const { return m_folder; }
    const std::filesystem::path& CertFile() const { return m_cert; }
    // The paths asked so far, in order.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> paths;
        std::istringstream in(ReadWholeFile(m_log));
        for (std::string line; std::getline(in, line);)
            paths.push_back(line);
        return paths;
    }

private:
    std::filesystem::path m_folder, m_cert, m_log;
    std::unique_ptr<ChildProcess> m_process;
    std::string m_port;
};

struct ZipEntry {
    std::string name;
    std::string content;
    bool link = false;  // stored as a Unix symbolic link whose target is content
    unsigned mode = 0;  // permission bits; 0: 0644 (a folder 0755)
    bool madeOnDos = false;  // no Unix attributes at all, as archivers on Windows make them
};

inline void WriteZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        throw std::runtime_error("zipOpen64");
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info{};
        const bool folder = !entry.name.empty() && entry.name.back() == '/';
        const unsigned mode = entry.link ? (S_IFLNK | 0777)
                              : folder   ? (S_IFDIR | (entry.mode ? entry.mode : 0755))
                                         : (S_IFREG | (entry.mode ? entry.mode : 0644));
        info.external_fa = entry.madeOnDos ? (folder ? 0x10 : 0) : static_cast<uLong>(mode) << 16;
        const uLong madeBy = entry.madeOnDos ? 20 : (3 << 8) | 20;
        if (zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    1, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, madeBy, 0,
                                    0) != ZIP_OK ||
            zipWriteInFileInZip(zip, entry.content.data(), static_cast<unsigned>(entry.content.size())) != ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK)
            throw std::runtime_error("zip entry " + entry.name);
    }
    zipClose(zip, nullptr);
}

// The maker's key pair, made and used through the maker's own tool.
class MakerKey {
public:
    explicit MakerKey(const std::filesystem::path& work) : m_secret(work / "maker.key")
    {
        const auto [output, code] = RunToEnd({BREVANTA_UPDATE_SIGN_TOOL, "keygen", m_secret.string()});
        if (code != 0 || output.size() < 64)
            throw std::runtime_error("keygen failed");
        m_publicHex = output.substr(0, 64);
    }
    const std::string& PublicHex() const { return m_publicHex; }
    const std::filesystem::path& SecretFile() const { return m_secret; }
    // Writes "<archive>.manifest" naming the archive as version.
    void Sign(const std::filesystem::path& archive, const std::string& version = "2.1.0.0") const
    {
        if (RunToEnd({BREVANTA_UPDATE_SIGN_TOOL, "sign", m_secret.string(), archive.string(), version}).second != 0)
            throw std::runtime_error("sign failed");
    }

private:
    std::filesystem::path m_secret;
    std::string m_publicHex;
};

// Every name under folder with its kind and content (and with modes, its
// permission bits), one per line, sorted: equal pictures mean nothing was
// added, removed or changed.
inline std::string FolderPicture(const std::filesystem::path& folder, bool withModes = false)
{
    std::map<std::string, std::string> items;
    for (auto it = std::filesystem::recursive_directory_iterator(folder);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const auto status = it->symlink_status();
        const std::string name = std::filesystem::relative(it->path(), folder).string();
        if (std::filesystem::is_directory(status))
            items[name] = "folder";
        else if (std::filesystem::is_symlink(status))
            items[name] = "link " + std::filesystem::read_symlink(it->path()).string();
        else
            items[name] = "file " + std::to_string(std::hash<std::string>{}(ReadWholeFile(it->path())));
        if (withModes && !std::filesystem::is_symlink(status)) {
            char mode[8];
            std::snprintf(mode, sizeof mode, " %04o", static_cast<unsigned>(status.permissions()));
            items[name] += mode;
        }
    }
    std::string picture;
    for (const auto& [name, what] : items)
        picture += name + ": " + what + "\n";
    return picture;
}

}  // namespace testsupport
