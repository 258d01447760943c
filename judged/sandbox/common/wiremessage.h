#ifndef JUDGED_SANDBOX_WIREMESSAGE_H
#define JUDGED_SANDBOX_WIREMESSAGE_H

#include <string>
#include <utility>
#include <vector>

// One message between the judge and the agent inside a sandbox: a kind
// ("run", "done", ...) and named text fields, a name may repeat for lists
// (the arguments of a program). On the wire it is the kind and then each
// name and value, every one ended by a NUL byte, in one datagram of a
// SOCK_SEQPACKET socket; texts therefore cannot hold NUL bytes, which no
// path, argument or environment entry can either.
class WireMessage
{
public:
    // The largest message either side sends or accepts.
    static const size_t maximumSize = 192 * 1024;

    WireMessage() = default;
    explicit WireMessage(std::string kind)
        : m_kind(std::move(kind))
    {
    }

    const std::string& kind() const { return m_kind; }
    void add(const std::string& name, const std::string& value);
    // The first value of the name, or fallback when it is missing.
    std::string value(const std::string& name, const std::string& fallback = std::string()) const;
    long long number(const std::string& name, long long fallback = 0) const;
    std::vector<std::string> values(const std::string& name) const;

    // False when a text holds a NUL byte or the message is too big.
    bool encode(std::string* bytes) const;
    static bool decode(const char* data, size_t size, WireMessage* message);

    // Sends or receives one message on a SOCK_SEQPACKET socket; false on
    // any failure, a closed peer included. Open descriptors may travel with
    // it (SCM_RIGHTS, at most maximumDescriptors): the receiver gets copies,
    // close-on-exec, which it must close; a receiver that asks for none
    // closes whatever came.
    bool send(int socket, const std::vector<int>& descriptors = {}) const;
    static bool receive(int socket, WireMessage* message, std::vector<int>* descriptors = nullptr);

    static const size_t maximumDescriptors = 8;

private:
    std::string m_kind;
    std::vector<std::pair<std::string, std::string>> m_fields;
};

#endif // JUDGED_SANDBOX_WIREMESSAGE_H
