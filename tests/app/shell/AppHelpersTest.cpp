/*
 * Tests backup pruning, text conversion and the support page lookup. The backup tests fill a
 * temporary folder, prune it and compare the returned count and the names still there. The lookup
 * runs first with a lambda in place of the network, for odd replies, then with the HTTP fetcher
 * talking to a one-shot server on a thread of this process. That server must exist before its
 * fetcher, since its address holds a port chosen at run time.
 */
#include "app/shell/AppHelpers.h"
#include "project/ProjectFolders.h"

#include "platform/CodePage.h"
#include "platform/WxText.h"
#include "support/WxTestUtil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string Gbk(const char* utf8)
{
    return platform::Utf8ToGbk(utf8);
}

class PruneBackups : public testing::Test {
protected:
    // The streams close at the end of their statement, so the files are on disk when this returns.
    // A name may lead into a subfolder, which must exist already: a stream creates no folders.
    void Make(std::initializer_list<const char*> files)
    {
        for (const char* name : files)
            std::ofstream(m_folder.Path() / fs::path(name)) << name;
    }

    std::set<std::string> Left() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder.Path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    testsupport::TempFolder m_folder;
};

TEST_F(PruneBackups, KeepsOneLessThanTheLimitOldestFirstWithTheirDrawings)
{
    struct Case {
        const char* limit;
        const char* keep;  // the backup just written, "" before writing
        std::set<std::string> left;
    };
    const std::string d1 = "备份2020-01-01 10：00：00.bf", d2 = "备份2020-01-02 10：00：00.bf",
                      d3 = "备份2020-01-03 10：00：00.bf", d4 = "备份2020-01-04 10：00：00.bf",
                      d5 = "备份2020-01-05 10：00：00.bf";
    // Five backups: a limit of 3 deletes the three first by name, leaving
    // room for the new one; one just written is never counted nor deleted;
    // no limit, zero, negative and texts without a leading number delete
    // nothing.
    const Case cases[] = {
        {"3", "", {d4, d5}},
        {"3份", "", {d4, d5}},
        {"3", "备份2020-01-05 10：00：00.bf", {d3, d4, d5}},
        {"1", "备份2020-01-01 10：00：00.bf", {d1}},
        {"6", "", {d1, d2, d3, d4, d5}},
        {"不限", "", {d1, d2, d3, d4, d5}},
        {"0", "", {d1, d2, d3, d4, d5}},
        {"-2", "", {d1, d2, d3, d4, d5}},
        {"abc", "", {d1, d2, d3, d4, d5}},
        {"", "", {d1, d2, d3, d4, d5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.limit) + " keep " + c.keep);
        fs::remove_all(m_folder.Path());
        fs::create_directories(m_folder.Path());
        for (const std::string& name : {d3, d1, d5, d2, d4}) {
            Make({name.c_str()});
            // The folder comes before the file inside it, and that file makes it a folder a plain
            // remove would refuse.
            fs::create_directory(m_folder.Path() / fs::path(name + ".图纸"));
            Make({(name + ".图纸/YZN1").c_str()});
        }
        // Joining an empty name would give the folder itself with a slash at the end, not an empty
        // path.
        const fs::path keep = *c.keep ? m_folder.Path() / fs::path(c.keep) : fs::path();
        // Drawing folders are not counted: limit 3 with nothing kept leaves two backups, so 3 is
        // returned although three folders go too.
        EXPECT_EQ(PruneBackupFiles(m_folder.Path(), c.limit, keep), static_cast<int>(5 - c.left.size()));
        std::set<std::string> expected = c.left;
        for (const std::string& name : c.left)
            expected.insert(name + ".图纸");
        EXPECT_EQ(Left(), expected);
    }
}

// Backups of one second numbered " (n)" (the second's name was taken) come
// after it in the order they were made, in the list and for pruning.
TEST_F(PruneBackups, ANumberedBackupFollowsItsSecondsName)
{
    const std::string second = "备份2020-01-01 10：00：00", next = "备份2020-01-01 10：00：01.bf";
    // Plain text order would put (10) before (2) and both before the unnumbered name, as a space
    // sorts before a dot.
    Make({(second + " (10).bf").c_str(), (second + " (2).bf").c_str(), (second + ".bf").c_str(), next.c_str()});
    EXPECT_EQ(ListBackupFiles(m_folder.Path()),
              (std::vector<std::string>{second + ".bf", second + " (2).bf", second + " (10).bf", next}));
    EXPECT_EQ(PruneBackupFiles(m_folder.Path(), "3"), 2);
    EXPECT_EQ(Left(), (std::set<std::string>{second + " (10).bf", next}));
}

// Only regular files ending in lower-case ".bf" are backups, and they are
// ordered without regard to case.
TEST_F(PruneBackups, CollectsOnlyBackupFilesAndOrdersThemIgnoringCase)
{
    Make({"a.bf", "B.bf", "c.bf", "d.BF", ".bf", "x.bf.tmp", "notes.txt"});
    fs::create_directory(m_folder.Path() / "x.bf");
    fs::create_symlink(m_folder.Path() / "notes.txt", m_folder.Path() / "link.bf");

    // Three names count here, a.bf, B.bf and c.bf, so one goes. It is a.bf only when case is
    // ignored: by byte value B would come first.
    EXPECT_EQ(PruneBackupFiles(m_folder.Path(), "3"), 1);
    EXPECT_EQ(Left(), (std::set<std::string>{"B.bf", "c.bf", "d.BF", ".bf", "x.bf.tmp", "notes.txt", "x.bf",
                                             "link.bf"}));
    EXPECT_TRUE(fs::is_directory(m_folder.Path() / "x.bf"));
    EXPECT_EQ(PruneBackupFiles(m_folder.Path() / "missing", "1"), 0);
}

TEST(TextHelpers, Convert)
{
    // Two bytes make one character here; a lone first byte throws. The space also ends the last
    // escape, which would otherwise take in abc as hex digits.
    EXPECT_EQ(GbkToWide("\xB9\xA4\xB3\xCC abc"), platform::ToWx("工程 abc"));
    EXPECT_THROW(GbkToWide("\xB9"), platform::CodePageError);
}

// 江苏省苏州市 holds both a known province and a known city, and the city wins; 南京 is not known, so its
// province is taken. Without a match the name is 全部.
TEST(SupportPage, TheRegionNameIsTheFirstKnownOneWithCitiesBeforeProvinces)
{
    const std::pair<const char*, const char*> cases[] = {
        {"江苏省苏州市", "苏州"}, {"江苏省南京市", "江苏"}, {"辽宁省大连市", "大连"},
        {"黑龙江省哈尔滨市", "黑龙江"}, {"内蒙古", "内蒙"}, {"北京市", "北京"},
        {"香港", "全部"}, {"", "全部"},
    };
    for (const auto& [region, name] : cases)
        EXPECT_EQ(SupportRegionName(platform::ToWx(region)), name) << region;
}

TEST(SupportPage, TakesTheRegionalAddressOrFallsBackToTheSupportGroup)
{
    const wxString group = "https://support.site.test/group/";
    // 8887 bytes, the first 19 swapped for an address start of the same length, plus a character
    // of 2 make 8889. Reading 8888 leaves half a character, which must be dropped instead of
    // spoiling the address.
    std::string bigFile(8887, 'a');
    bigFile.replace(0, 19, "https://x.example/?");
    bigFile += Gbk("工");  // its second byte lies past the 8888 read
    struct Case {
        const char* what;
        std::string reply;  // empty with `fails` for a failed request
        bool fails;
        wxString expected;
    };
    // The length 24 is 19 for the address, 1 for the zero byte and 4 for the rest; without it the
    // string would end at the zero.
    const Case cases[] = {
        {"address", Gbk("https://support.brevanta.example/苏州.html\r\n"), false,
         platform::ToWx("https://support.brevanta.example/苏州.html")},
        {"says it cannot", Gbk("无法找到该地区的页面"), false, group},
        {"empty", "", false, group},
        {"blank", " \r\n", false, group},
        {"request fails", "", true, group},
        {"not GBK", "https://x.example/\xFF\xFF", false, group},
        {"not a web address", Gbk("C:\\Windows\\notepad.exe"), false, group},
        {"text after a zero byte", std::string("https://x.example/a\0junk", 24), false, platform::ToWx("https://x.example/a")},
        {"cut inside a character", bigFile, false, platform::ToWx(bigFile.substr(0, 8887).c_str())},
    };
    for (const Case& c : cases) {
        std::string asked;
        const wxString url = GetSupportUrlByRegion(platform::ToWx("江苏省苏州市"), group, [&](const std::string& fileName) {
            asked = fileName;
            if (c.fails)
                throw HttpFetchError("Could not resolve host");
            return c.reply;
        });
        EXPECT_EQ(asked, "苏州.txt") << c.what;
        EXPECT_EQ(url, c.expected) << c.what;
    }
}

// A one-shot HTTP server on the loopback: answers one request with a reply
// and records the request line.
class LoopbackServer {
public:
    explicit LoopbackServer(std::string reply) : m_reply(std::move(reply))
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0 from the braces, which lets the system pick a free one; getsockname
        // then reads it back.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_listen, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(m_listen, 1) != 0 ||
            getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no loopback socket");
        m_port = ntohs(address.sin_port);
        // Started last, when the members Serve uses are set. A client that connects before the
        // accept waits in the listen queue.
        m_thread = std::thread([this] { Serve(); });
    }
    ~LoopbackServer()
    {
        // Wakes an accept still waiting, so the join ends even if no client came. The descriptor
        // is closed after the join, when the thread no longer uses it.
        shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        close(m_listen);
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/support/"; }
    // To be read once the reply has arrived: Serve fills m_request without a lock, but adds
    // nothing after it starts to send.
    std::string RequestLine() const { return m_request.substr(0, m_request.find("\r\n")); }

private:
    void Serve()
    {
        const int client = accept(m_listen, nullptr, nullptr);
        if (client < 0)
            return;
        char buffer[4096];
        // The blank line may arrive split between two reads, so the whole text is searched each
        // time.
        while (m_request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            m_request.append(buffer, static_cast<std::size_t>(n));
        }
        for (std::size_t sent = 0; sent < m_reply.size();) {
            // One send may take only a part. MSG_NOSIGNAL turns a client that has hung up, as one
            // may after a bounded read, into an error instead of a signal that ends the tests.
            const ssize_t n = send(client, m_reply.data() + sent, m_reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        close(client);
    }

    std::string m_reply;
    int m_listen = -1;
    int m_port = 0;
    std::string m_request;
    std::thread m_thread;
};

std::string HttpReply(const char* status, const std::string& body)
{
    return std::string("HTTP/1.1 ") + status + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

TEST(SupportPage, FetchesOverHttpReadingOneBoundedBlock)
{
    {
        LoopbackServer server(HttpReply("200 OK", Gbk("https://support.brevanta.example/苏州.html")));
        EXPECT_EQ(GetSupportUrlByRegion(platform::ToWx("苏州"), wxString(), MakeHttpSupportFetcher(server.Url())),
                  platform::ToWx("https://support.brevanta.example/苏州.html"));
        // The name travels as percent-encoded UTF-8, three bytes to each of the two characters,
        // though the reply is GBK.
        EXPECT_EQ(server.RequestLine(), "GET /support/%E8%8B%8F%E5%B7%9E.txt HTTP/1.1");
    }
    {
        LoopbackServer server(HttpReply("200 OK", std::string(20000, 'x')));
        EXPECT_EQ(MakeHttpSupportFetcher(server.Url())("全部.txt").size(), kSupportReadLimit);
    }
    {
        LoopbackServer server(HttpReply("404 Not Found", "https://x.example/not-this"));
        EXPECT_THROW(MakeHttpSupportFetcher(server.Url())("全部.txt"), HttpFetchError);
    }
}

TEST(SupportPage, AnUnreachableServerGivesTheSupportGroupQuickly)
{
    const auto start = std::chrono::steady_clock::now();
    const wxString group = "https://support.site.test/group/";
    EXPECT_EQ(GetSupportUrlByRegion(platform::ToWx("江苏"), group, MakeHttpSupportFetcher("http://127.0.0.1:9/")),
              group);
    // Measured on a steady clock, so that setting the system time cannot upset it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 6s);
}

}  // namespace
