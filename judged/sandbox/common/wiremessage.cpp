/*
 * Encodes a message as its kind and then each field's name and value, each ended by a NUL byte,
 * and decodes such bytes back into a message. send and receive carry one encoded message per
 * datagram through sendmsg and recvmsg, and pass open descriptors alongside as SCM_RIGHTS control
 * data. Lookups scan the fields in the order they were added, so value returns the first of a
 * repeated name and values returns all of them in that order. receive gives descriptors to the
 * caller only when the message decoded and the caller asked for them; otherwise it closes every
 * descriptor it got.
 */
#include "wiremessage.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// encode refuses any text holding a NUL, because on the wire that byte would end the text early
// and shift every name and value after it.
bool holdsNul(const std::string& text)
{
    return text.find('\0') != std::string::npos;
}

} // namespace

void WireMessage::add(const std::string& name, const std::string& value)
{
    m_fields.emplace_back(name, value);
}

std::string WireMessage::value(const std::string& name, const std::string& fallback) const
{
    // A linear scan where the first field with the name wins, so a repeated name reads as its
    // earliest value.
    for (const auto& field : m_fields) {
        if (field.first == name)
            return field.second;
    }
    return fallback;
}

long long WireMessage::number(const std::string& name, long long fallback) const
{
    const std::string text = value(name);
    if (text.empty())
        return fallback;
    char* end = nullptr;
    // strtoll sets errno only on failure, so it is cleared first; ERANGE then marks a value
    // outside the long long range, which gives fallback.
    errno = 0;
    const long long result = std::strtoll(text.c_str(), &end, 10);
    // A value with trailing text also gives fallback: "-7" gives -7, but "7 " and "12kB" give
    // fallback.
    return errno == 0 && *end == '\0' ? result : fallback;
}

std::vector<std::string> WireMessage::values(const std::string& name) const
{
    std::vector<std::string> result;
    for (const auto& field : m_fields) {
        if (field.first == name)
            result.push_back(field.second);
    }
    return result;
}

bool WireMessage::encode(std::string* bytes) const
{
    bytes->clear();
    // An empty kind is refused because decode rejects a message whose first text is empty, so such
    // a message could not make the round trip.
    if (m_kind.empty() || holdsNul(m_kind))
        return false;
    bytes->append(m_kind).push_back('\0');
    for (const auto& field : m_fields) {
        if (holdsNul(field.first) || holdsNul(field.second))
            return false;
        bytes->append(field.first).push_back('\0');
        bytes->append(field.second).push_back('\0');
    }
    // The size counts every NUL terminator, and the limit is maximumSize, 192 * 1024 = 196608
    // bytes.
    return bytes->size() <= maximumSize;
}

bool WireMessage::decode(const char* data, size_t size, WireMessage* message)
{
    // A final NUL guarantees that strlen, at every starting position, stops inside the buffer.
    if (size == 0 || data[size - 1] != '\0')
        return false;
    std::vector<std::string> texts;
    // Splits at each NUL, and two adjacent NULs give an empty text: "run\0a\0b\0" becomes ["run",
    // "a", "b"].
    for (size_t at = 0; at < size;) {
        const size_t length = std::strlen(data + at);
        texts.emplace_back(data + at, length);
        at += length + 1;
    }
    // The kind and then pairs.
    if (texts.front().empty() || texts.size() % 2 == 0)
        return false;
    *message = WireMessage(texts.front());
    // The check for an odd count above guarantees that texts[i + 1] exists for every name.
    for (size_t i = 1; i < texts.size(); i += 2)
        message->add(texts[i], texts[i + 1]);
    return true;
}

bool WireMessage::send(int socket, const std::vector<int>& descriptors) const
{
    std::string bytes;
    // More descriptors than maximumDescriptors are refused because the control buffer below is
    // sized for exactly that many.
    if (!encode(&bytes) || descriptors.size() > maximumDescriptors)
        return false;
    iovec part{&bytes[0], bytes.size()};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    // The buffer is aligned to cmsghdr because the CMSG_ macros read and write headers in place
    // inside it.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * maximumDescriptors)] = {};
    // Without descriptors msg_control stays null, so no empty control message is sent.
    if (!descriptors.empty()) {
        const size_t length = sizeof(int) * descriptors.size();
        header.msg_control = control;
        header.msg_controllen = CMSG_SPACE(length);
        cmsghdr* rights = CMSG_FIRSTHDR(&header);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(length);
        std::memcpy(CMSG_DATA(rights), descriptors.data(), length);
    }
    ssize_t sent;
    // MSG_NOSIGNAL turns a closed peer into an EPIPE failure instead of a SIGPIPE. A call
    // interrupted by a signal is retried.
    do {
        sent = ::sendmsg(socket, &header, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    // Success means that the whole datagram went out.
    return sent == ssize_t(bytes.size());
}

bool WireMessage::receive(int socket, WireMessage* message, std::vector<int>* descriptors)
{
    // The buffer is one byte larger than maximumSize. Together with MSG_TRUNC, recvmsg reports the
    // datagram's full length, so an oversized message shows as got > maximumSize and is refused.
    std::string buffer(maximumSize + 1, '\0');
    iovec part{&buffer[0], buffer.size()};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * maximumDescriptors)] = {};
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    ssize_t got;
    do {
        // MSG_CMSG_CLOEXEC makes each received descriptor close-on-exec as it arrives, so no exec
        // can inherit it in between.
        got = ::recvmsg(socket, &header, MSG_TRUNC | MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    std::vector<int> received;
    // Descriptors are collected even when the message later fails to decode, so that they can all
    // be closed below.
    for (cmsghdr* item = got >= 0 ? CMSG_FIRSTHDR(&header) : nullptr; item;
         item = CMSG_NXTHDR(&header, item)) {
        if (item->cmsg_level != SOL_SOCKET || item->cmsg_type != SCM_RIGHTS)
            continue;
        // The count comes from the payload length: three descriptors give CMSG_LEN(12) -
        // CMSG_LEN(0) = 12 bytes, and 12 / 4 = 3.
        const size_t count = (item->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        const int* fds = reinterpret_cast<const int*>(CMSG_DATA(item));
        received.insert(received.end(), fds, fds + count);
    }
    // got == 0 is a closed peer. MSG_CTRUNC means the kernel dropped descriptors that did not fit,
    // so the message is refused.
    const bool ok = got > 0 && size_t(got) <= maximumSize && !(header.msg_flags & MSG_CTRUNC)
                    && decode(buffer.data(), size_t(got), message);
    if (ok && descriptors) {
        *descriptors = received;
        return true;
    }
    // Reached on failure, or when the caller passed no vector; either way nobody else will close
    // these descriptors.
    for (const int fd : received)
        ::close(fd);
    return ok;
}
