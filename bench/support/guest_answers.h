#pragma once

// What the guest-list benchmarks share: a synthetic search answer shaped like the server's, a
// parser pass that builds nothing, and the heap the records take.

#include "entities/guest.h"
#include "measure.h"
#include "json/json.h"

#include <QByteArray>
#include <QList>

#include <vector>

namespace tallivo::bench::decoding {

// `count` guests with escorts, attendance lists, an account and custom fields, written item by
// item so that making a large answer does not take a document of it. The same count gives the
// same bytes.
QByteArray syntheticGuestAnswer(int count);

// Accepts every token and keeps nothing: what any reader built on this parser must pay.
struct NullSax {
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const Json::string_t &) { return true; }
    bool string(Json::string_t &) { return true; }
    bool binary(Json::binary_t &) { return true; }
    bool start_object(std::size_t) { return true; }
    bool key(Json::string_t &) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) {
        return false;
    }
};
// One pass of the parser over the bytes; false when they are not JSON.
bool parseOnly(const QByteArray &body);

// The heap bytes the records take, as glibc hands out blocks: the list's array, each text's block
// and each escort list's array. An estimate of what they must hold, whatever holds them.
qint64 recordHeapBytes(const QList<Guest> &guests);

// The shared measuring tools (measure.h), reached through this namespace as well.
using bench::procMemory;
using bench::ProcMemory;
using bench::restartPeakFromLive;
using bench::Spread;
using bench::spreadOf;

} // namespace tallivo::bench::decoding
