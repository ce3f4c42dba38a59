/*
 * Looks up IPv4 addresses and host names through the system resolver, and lists the machine's IPv4
 * interface addresses and its host name. resolveIpv4 first tries the name as given; only when that
 * finds nothing and the name has non-ASCII bytes does it retry once with the ACE form. Addresses
 * are in host byte order going in and coming out.
 */
#include "platform/net/system_name_resolver.h"

#include <QString>
#include <QUrl>

#include <arpa/inet.h>
#include <cerrno>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vellumo {

namespace {

// Takes the first AF_INET entry in getaddrinfo's order and converts it to host byte order. A
// failed lookup or an empty list gives nullopt.
std::optional<std::uint32_t> firstIpv4(const char* hostName) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // One socket type, so that each address comes once.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(hostName, nullptr, &hints, &list) != 0 || list == nullptr)
        return std::nullopt;
    std::optional<std::uint32_t> first;
    for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
        // Entries too short to hold a sockaddr_in are skipped rather than read.
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr &&
            entry->ai_addrlen >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
            first = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
            break;
        }
    }
    freeaddrinfo(list);
    return first;
}

// An empty string counts as ASCII; any byte of 0x80 or above does not.
bool isAscii(const char* text) {
    for (; *text != '\0'; ++text) {
        if (static_cast<unsigned char>(*text) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

std::optional<std::uint32_t> SystemNameResolver::resolveIpv4(const QByteArray& hostName) {
    // constData() stops at the first NUL, as the name handed to the system always did.
    const char* name = hostName.constData();
    std::optional<std::uint32_t> address = firstIpv4(name);
    if (address || isAscii(name))
        return address;
    const QByteArray ace = QUrl::toAce(QString::fromUtf8(name));
    // A failed conversion (empty) or an ACE form equal to the input would only repeat the same
    // lookup.
    if (ace.isEmpty() || ace == name)
        return std::nullopt;
    return firstIpv4(ace.constData());
}

std::optional<QByteArray> SystemNameResolver::hostNameOf(std::uint32_t address) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(address);
    char host[NI_MAXHOST] = {};
    // NI_NAMEREQD: an address without a reverse entry is a failure, not its own dotted text.
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&where), sizeof where, host, sizeof host, nullptr, 0,
                    NI_NAMEREQD) != 0)
        return std::nullopt;
    return QByteArray(host);
}

int SystemNameResolver::localIpv4Addresses(std::vector<std::uint32_t>& addresses) {
    addresses.clear();
    ifaddrs* list = nullptr;
    // On failure the vector stays empty, and the result is errno, or -1 when errno is zero.
    if (getifaddrs(&list) != 0)
        return errno != 0 ? errno : -1;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET)
            addresses.push_back(ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr));
    }
    freeifaddrs(list);
    return 0;
}

QByteArray SystemNameResolver::localHostName() {
    char name[256] = {};
    // The zeroed last byte is never offered, so the name stays terminated even if gethostname
    // truncates it.
    if (gethostname(name, sizeof name - 1) != 0)
        return QByteArray();
    return QByteArray(name);
}

} // namespace vellumo
