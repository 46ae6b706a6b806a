/*
 * Looks up keys of one JSON object, checks the kind of each value found and converts it to Qt
 * types. The typed getters go through findKept(), which first singles out numbers too large for a
 * double and then calls find(); verify() calls find() directly, since it keeps nothing. Both rely
 * on hasKind() for the decision. The throw functions build descriptions from the record, the key
 * and the kinds, so a failure tells where it happened without quoting the value.
 */
#include "json/json_reader.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace tallivo {

namespace {

// Names the kind of a value without showing the value: token responses pass through here.
const char *foundName(const Json &value) {
    switch (value.type()) {
    case Json::value_t::string:
        return "text";
    case Json::value_t::boolean:
        return "boolean";
    case Json::value_t::number_integer:
        return "integer";
    case Json::value_t::number_unsigned:
        // A plain "integer" for 9223372036854775808 would give the puzzling "expected integer, got
        // integer".
        return isJsonInteger(value) ? "integer" : "integer beyond the 64-bit range";
    case Json::value_t::number_float:
        return "number with a fraction or an exponent";
    case Json::value_t::array:
        return "list";
    case Json::value_t::object:
        return "object";
    case Json::value_t::null:
        return "null";
    case Json::value_t::binary:
    case Json::value_t::discarded:
        break;
    }
    return "unknown value";
}

bool hasKind(const Json &value, JsonKind kind) noexcept {
    switch (kind) {
    case JsonKind::text:
        return value.is_string();
    case JsonKind::boolean:
        return value.is_boolean();
    case JsonKind::integer:
        // nlohmann's own integer test would also accept unsigned values beyond the qint64 range.
        return isJsonInteger(value);
    case JsonKind::list:
        return value.is_array();
    case JsonKind::object:
        return value.is_object();
    case JsonKind::any:
        return true;
    }
    // Reached only by a value outside the enumerators, as every case above returns.
    return false;
}

QString keyPath(const char *record, std::string_view key) {
    return QString::fromUtf8(record) + u'.' + QString::fromUtf8(key.data(), qsizetype(key.size()));
}

} // namespace

const char *kindName(JsonKind kind) {
    switch (kind) {
    case JsonKind::text:
        return "text";
    case JsonKind::boolean:
        return "boolean";
    case JsonKind::integer:
        return "integer";
    case JsonKind::list:
        return "list";
    case JsonKind::object:
        return "object";
    case JsonKind::any:
        break;
    }
    return "any value";
}

bool isJsonInteger(const Json &value) noexcept {
    // Must come before the general test, which is true for unsigned values as well.
    // 9223372036854775807 passes, 9223372036854775808 does not.
    if (value.is_number_unsigned())
        return *value.get_ptr<const Json::number_unsigned_t *>() <=
               std::uint64_t(std::numeric_limits<std::int64_t>::max());
    return value.is_number_integer();
}

QString fromJsonString(std::string_view utf8) {
    static constexpr std::string_view mark = "\xEF\xBB\xBF";
    if (!utf8.starts_with(mark))
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    QString text;
    // Each leading mark is added by hand, because after removing one the rest may start with
    // another that fromUtf8 would drop. Two marks followed by "a" give three characters: U+FEFF,
    // U+FEFF and "a".
    while (utf8.starts_with(mark)) {
        text += QChar(0xFEFF);
        utf8.remove_prefix(mark.size());
    }
    // The rest begins with no mark that fromUtf8 could drop.
    text += QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    return text;
}

FormatFailure numberTooLargeFailure() {
    return FormatFailure(QStringLiteral("The answer holds a number too large to be read"));
}

// get_ptr yields null for a value that is not an object, which the body turns into a TypeError, so
// the other methods can use m_object unchecked. The record name is kept as a pointer and must
// outlive the reader; a string literal does.
JsonReader::JsonReader(const Json &value, const char *record)
    : m_object(value.get_ptr<const Json::object_t *>())
    , m_record(record) {
    if (!m_object)
        throw TypeError(QString::fromUtf8(record) + QStringLiteral(": expected object, got ") +
                        QString::fromUtf8(foundName(value)));
}

const Json *JsonReader::find(std::string_view key, JsonKind kind) const {
    const auto it = m_object->find(key);
    // Null is sorted out before the kind check, which would otherwise refuse it as a wrong kind.
    if (it == m_object->end() || it->second.is_null())
        return nullptr;
    if (!hasKind(it->second, kind))
        throwWrongKind(key, kind, it->second);
    return &it->second;
}

const Json *JsonReader::findKept(std::string_view key, JsonKind kind) const {
    const auto it = m_object->find(key);
    // Has to run before find(), which would report such a number as merely the wrong kind. Under a
    // text key, an infinity throws numberTooLargeFailure(), while 1.5 goes on to find() and throws
    // TypeError. The float test comes first because get_ptr gives null for other types.
    if (it != m_object->end() && it->second.is_number_float() &&
        !std::isfinite(*it->second.get_ptr<const Json::number_float_t *>()))
        throw numberTooLargeFailure();
    return find(key, kind);
}

std::optional<QString> JsonReader::text(std::string_view key) const {
    const Json *value = findKept(key, JsonKind::text);
    if (!value)
        return std::nullopt;
    return fromJsonString(*value->get_ptr<const Json::string_t *>());
}

std::optional<bool> JsonReader::boolean(std::string_view key) const {
    const Json *value = findKept(key, JsonKind::boolean);
    if (!value)
        return std::nullopt;
    return *value->get_ptr<const Json::boolean_t *>();
}

std::optional<qint64> JsonReader::integer(std::string_view key) const {
    const Json *value = findKept(key, JsonKind::integer);
    if (!value)
        return std::nullopt;
    // The conversion cannot wrap: the kind check has already refused unsigned values above the
    // signed maximum.
    return value->get<qint64>();
}

std::optional<qint64> JsonReader::listSize(std::string_view key) const {
    const Json *value = findKept(key, JsonKind::list);
    if (!value)
        return std::nullopt;
    // An empty list gives 0, while a missing key or a null gives nullopt.
    return qint64(value->size());
}

void JsonReader::verify(JsonKind kind, std::initializer_list<std::string_view> keys) const {
    if (kind == JsonKind::any)
        return;
    // The returned pointer is ignored; the call matters for the TypeError it throws on a wrong
    // kind.
    for (std::string_view key : keys)
        find(key, kind);
}

void JsonReader::verify(std::span<const KeyGroup> groups) const {
    // Stops at the first wrong kind, so the order of groups and keys settles which one is
    // described.
    for (const KeyGroup &group : groups) {
        for (std::string_view key : group.keys)
            find(key, group.kind);
    }
}

void JsonReader::throwWrongKind(std::string_view key, JsonKind expected, const Json &value) const {
    throw TypeError(keyPath(m_record, key) + QStringLiteral(": expected ") +
                    QString::fromUtf8(kindName(expected)) + QStringLiteral(", got ") +
                    QString::fromUtf8(foundName(value)));
}

// The index counts from zero, so the third element of a list is shown as [2].
void JsonReader::throwWrongElement(std::string_view key, std::size_t index,
                                   const Json &element) const {
    throw TypeError(keyPath(m_record, key) + u'[' + QString::number(index) +
                    QStringLiteral("]: expected object, got ") +
                    QString::fromUtf8(foundName(element)));
}

// Puts this record's path in front of the nested description. Each enclosing record adds its own
// in turn, so the outermost record stands first and the actual cause last.
void JsonReader::throwNested(std::string_view key, const TypeError &nested,
                             std::optional<std::size_t> index) const {
    QString path = keyPath(m_record, key);
    // Present only for an element of a list; a single nested object has no index.
    if (index)
        path += u'[' + QString::number(*index) + u']';
    throw TypeError(path + QStringLiteral(": ") + nested.description());
}

} // namespace tallivo
