// The system's resolver, asked only about numeric loopback addresses (no name goes to DNS), the loopback
// interface among the station's addresses, and the dotted-text conversion.
#include "platform/net/system_name_resolver.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vellumo {
namespace {

TEST(SystemNameResolver, ResolvesNumericLoopbackAddresses) {
    SystemNameResolver resolver;
    EXPECT_EQ(resolver.resolveIpv4("127.0.0.1"), 0x7F000001u);
    EXPECT_EQ(resolver.resolveIpv4("127.0.0.9"), 0x7F000009u);
    // The name ends at its first NUL, as a C string does.
    EXPECT_EQ(resolver.resolveIpv4(QByteArray("127.0.0.2\0junk", 14)), 0x7F000002u);
}

// Station names with accents, looked up by the system's own resolver in a child process that has a
// mount namespace of its own: there /etc/hosts is the test's, nsswitch asks the hosts file alone and
// resolv.conf names loopback, so no name ever leaves the machine.
struct HostsCase {
    const char* name;
    const char* hostsLine;
    const char* asked; // UTF-8
    std::uint32_t expected;
};

void PrintTo(const HostsCase& c, std::ostream* os) {
    *os << c.name;
}

class AccentedNameThroughTheSystem : public ::testing::TestWithParam<HostsCase> {};

TEST_P(AccentedNameThroughTheSystem, ResolvesAsTheSystemSpellsIt) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a mount namespace of its own needs root";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const char* file, const QByteArray& text) {
        const QByteArray path = (dir.path() + QLatin1Char('/') + QLatin1String(file)).toUtf8();
        FILE* f = std::fopen(path.constData(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), f);
        std::fclose(f);
    };
    write("hosts", QByteArray("127.0.0.1 localhost\n") + GetParam().hostsLine + "\n");
    write("nsswitch.conf", "hosts: files\n");
    write("resolv.conf", "nameserver 127.0.0.1\n");
    const QByteArray base = dir.path().toUtf8();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit codes: 0 resolved as expected, 1 wrong answer, 2 no namespace could be made.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            _exit(2);
        for (const char* file : {"hosts", "nsswitch.conf", "resolv.conf"}) {
            const QByteArray from = base + '/' + file;
            const QByteArray to = QByteArray("/etc/") + file;
            if (mount(from.constData(), to.constData(), nullptr, MS_BIND, nullptr) != 0)
                _exit(2);
        }
        SystemNameResolver resolver;
        _exit(resolver.resolveIpv4(GetParam().asked) == GetParam().expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << GetParam().asked;
}

INSTANTIATE_TEST_SUITE_P(Hosts, AccentedNameThroughTheSystem,
                         ::testing::Values(HostsCase{"utf8_entry",
                                                     "127.0.0.7 post\xC3\xA9"
                                                     "B",
                                                     "post\xC3\xA9"
                                                     "B",
                                                     0x7F000007u},
                                           HostsCase{"other_ascii_case", "127.0.0.8 Poste-\xC3\x89t\xC3\xA9",
                                                     "POSTE-\xC3\x89t\xC3\xA9", 0x7F000008u},
                                           HostsCase{"idna_entry", "127.0.0.9 xn--post-b-eva", "post\xC3\xA9-b",
                                                     0x7F000009u}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SystemNameResolver, ListsTheLoopbackInterfaceAmongTheStationsAddresses) {
    SystemNameResolver resolver;
    std::vector<std::uint32_t> addresses;
    ASSERT_EQ(resolver.localIpv4Addresses(addresses), 0);
    EXPECT_NE(std::find(addresses.begin(), addresses.end(), 0x7F000001u), addresses.end());
    EXPECT_FALSE(resolver.localHostName().isEmpty());
}

TEST(SystemNameResolver, ConvertsDottedTextTheClassicWay) {
    EXPECT_EQ(NameResolver::inetAddr("192.168.1.20"), 0xC0A80114u);
    EXPECT_EQ(NameResolver::inetAddr("127.1"), 0x7F000001u);
    EXPECT_EQ(NameResolver::inetAddr("0x7f.0.0.1"), 0x7F000001u);
    EXPECT_EQ(NameResolver::inetAddr("255.255.255.255"), 0xFFFFFFFFu);
    EXPECT_EQ(NameResolver::inetAddr("256.1.1.1"), 0xFFFFFFFFu);
    EXPECT_EQ(NameResolver::inetAddr("station"), 0xFFFFFFFFu);
    EXPECT_EQ(NameResolver::inetAddr(""), 0xFFFFFFFFu);
}

} // namespace
} // namespace vellumo
