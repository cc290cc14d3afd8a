// SPDX-License-Identifier: Apache-2.0
#include "catalogue/redis/replies.h"

#include "catalogue/redis/keys.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace tarn::server::redis {

namespace {

struct Remedy {
    std::string_view error; // its beginning
    std::string_view text;
};

constexpr std::array kRemedies = {
    Remedy{"NOAUTH", "write redis://USER:PASSWORD@HOST:PORT, or set TARN_REDIS_PASSWORD"},
    Remedy{"WRONGPASS",
           "check the user in redis://USER:PASSWORD@HOST:PORT, and the password there or in TARN_REDIS_PASSWORD"},
    Remedy{"ERR AUTH", "the server has no password: leave it away"},
    Remedy{"NOPERM", "let the user run all commands on the catalogue's keys (ACL SETUSER)"},
    Remedy{"OOM", "raise maxmemory or add nodes to the cluster, then run this again"},
    Remedy{"MISCONF", "the server cannot write to its disk: make room there, then run this again"},
    Remedy{"READONLY", "this is a replica: name its master"},
    Remedy{"NOREPLICAS", "start its replicas, or lower min-replicas-to-write"},
    Remedy{"WRONGTYPE",
           "another program uses these keys: give the catalogue a name of its own, redis://HOST:PORT/NAME"},
    Remedy{"DENIED", "set a password on the server, or protected-mode no"},
};
// ERR WAIT: a master has become a replica.
constexpr std::array<std::string_view, 8> kPassing = {
    "CLUSTERDOWN", "TRYAGAIN",  "LOADING",  "MASTERDOWN",
    "BUSY",        "UNBLOCKED", "ERR WAIT", "ERR max number of clients reached"};

std::string_view takeWord(std::string_view& text) {
    const size_t end = std::min(text.find(' '), text.size());
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    return word;
}

// A node of CLUSTER SLOTS: [host, port, ...]. A node that does not know its name ("?") cannot be reached by it.
std::optional<Address> nodeIn(const redisReply& reply, const std::string& sender) {
    const auto items = itemsOf(reply);
    if (items.size() < 2 || items[1]->type != REDIS_REPLY_INTEGER) return std::nullopt;
    const long long port = items[1]->integer;
    Address address{std::string(textOf(*items[0])), static_cast<uint16_t>(port)};
    if (address.host.empty()) address.host = sender;
    if (address.host == "?" || port <= 0 || port > UINT16_MAX) return std::nullopt;
    return address;
}

} // namespace

std::string_view textOf(const redisReply& reply) {
    return reply.str == nullptr ? std::string_view() : std::string_view(reply.str, reply.len);
}

std::span<redisReply* const> itemsOf(const redisReply& reply) {
    if (reply.type != REDIS_REPLY_ARRAY) return {};
    return {reply.element, reply.elements};
}

std::optional<Redirection> redirectionIn(std::string_view error, const std::string& sender) {
    const std::string_view kind = takeWord(error);
    if (kind != "MOVED" && kind != "ASK") return std::nullopt;
    Redirection redirection;
    redirection.once = kind == "ASK";
    const std::string_view slot = takeWord(error);
    const auto [end, wrong] = std::from_chars(slot.data(), slot.data() + slot.size(), redirection.slot);
    std::optional<Address> address = addressIn(error);
    if (wrong != std::errc{} || end != slot.data() + slot.size() || redirection.slot >= kSlots || !address)
        return std::nullopt;
    if (address->host == "?") return std::nullopt;
    redirection.address = std::move(*address);
    if (redirection.address.host.empty()) redirection.address.host = sender;
    return redirection;
}

std::optional<std::vector<SlotRange>> slotRangesIn(const redisReply& reply, const std::string& sender) {
    if (reply.type != REDIS_REPLY_ARRAY) return std::nullopt;
    std::vector<SlotRange> ranges;
    for (const redisReply* const item : itemsOf(reply)) {
        const auto parts = itemsOf(*item);
        if (parts.size() < 3 || parts[0]->type != REDIS_REPLY_INTEGER || parts[1]->type != REDIS_REPLY_INTEGER)
            return std::nullopt;
        const long long first = parts[0]->integer;
        const long long last = parts[1]->integer;
        if (first < 0 || last < first || last >= static_cast<long long>(kSlots)) return std::nullopt;
        const std::optional<Address> master = nodeIn(*parts[2], sender);
        if (!master) continue;
        SlotRange range{static_cast<size_t>(first), static_cast<size_t>(last), *master, {}};
        for (const redisReply* const replica : parts.subspan(3)) {
            if (auto address = nodeIn(*replica, sender)) range.replicas.push_back(std::move(*address));
        }
        ranges.push_back(std::move(range));
    }
    return ranges;
}

bool willPass(std::string_view error) {
    return std::ranges::any_of(kPassing, [&](std::string_view start) { return error.starts_with(start); });
}

std::string remedyForError(std::string_view error) {
    const auto* const found =
        std::ranges::find_if(kRemedies, [&](const Remedy& each) { return error.starts_with(each.error); });
    return std::string(found == kRemedies.end() ? "look into the server's log" : found->text);
}

} // namespace tarn::server::redis
