#pragma once

#include "entities/failure.h"
#include "json/json.h"

#include <QList>
#include <QString>

#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

namespace tallivo {

enum class JsonKind { text, boolean, integer, list, object, any };

// The kind as failure descriptions name it ("text", "integer", ...).
const char *kindName(JsonKind kind);

// Keys whose values must have one kind.
struct KeyGroup {
    JsonKind kind;
    std::span<const std::string_view> keys;
};

// Integers are whole numbers without fraction or exponent that fit a qint64; nlohmann keeps
// non-negative integers unsigned, so those above the signed range must be refused here.
bool isJsonInteger(const Json &value) noexcept;

// A JSON text value as sent. QString::fromUtf8 drops a leading U+FEFF as if it were the mark of
// an encoding; inside an answer it is a character of the value.
QString fromJsonString(std::string_view utf8);

// The failure of an answer where a value that a record keeps is a number beyond a double's range
// (parseJsonText holds it as an infinity). Elsewhere such a number is only of the wrong kind.
FormatFailure numberTooLargeFailure();

// Reads the keys of one JSON object strictly by kind and leniently by presence: a missing key and
// a JSON null are both absent, and a present value of another kind throws TypeError naming the
// record and the key. A number beyond a double's range under a key whose value is kept throws
// numberTooLargeFailure() instead. The reader refers to the object, which must outlive it.
class JsonReader {
public:
    // Throws TypeError when value is not a JSON object.
    JsonReader(const Json &value, const char *record);

    // The value under key, or null when it is absent; throws TypeError for a wrong kind.
    const Json *find(std::string_view key, JsonKind kind) const;

    std::optional<QString> text(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;
    std::optional<qint64> integer(std::string_view key) const;
    // The number of elements of a list. Lists of outside JSON are counted, never copied: a copy
    // recurses once per level of nesting, so a deep enough answer would overflow the stack.
    std::optional<qint64> listSize(std::string_view key) const;

    // Checks the kind of keys whose values are not kept.
    void verify(JsonKind kind, std::initializer_list<std::string_view> keys) const;
    void verify(std::span<const KeyGroup> groups) const;

    // A nested object decoded by Record::fromJson; its TypeError becomes this record's.
    template <typename Record> std::optional<Record> record(std::string_view key) const {
        return nested<Record>(key, findKept(key, JsonKind::object));
    }
    // The same for an object whose record is only verified, then dropped.
    template <typename Record> void verifyRecord(std::string_view key) const {
        nested<Record>(key, find(key, JsonKind::object));
    }

    // An array whose elements must all be objects, each decoded by Record::fromJson in order.
    template <typename Record> std::optional<QList<Record>> records(std::string_view key) const {
        const Json *value = findKept(key, JsonKind::list);
        if (!value)
            return std::nullopt;
        QList<Record> result;
        result.reserve(qsizetype(value->size()));
        std::size_t index = 0;
        for (const Json &element : *value) {
            if (!element.is_object())
                throwWrongElement(key, index, element);
            try {
                result.append(Record::fromJson(element));
            } catch (const TypeError &nested) {
                throwNested(key, nested, index);
            }
            ++index;
        }
        return result;
    }

private:
    // find() for a key whose value is kept.
    const Json *findKept(std::string_view key, JsonKind kind) const;

    template <typename Record>
    std::optional<Record> nested(std::string_view key, const Json *value) const {
        if (!value)
            return std::nullopt;
        try {
            return Record::fromJson(*value);
        } catch (const TypeError &nested) {
            throwNested(key, nested);
        }
    }

    [[noreturn]] void throwWrongKind(std::string_view key, JsonKind expected,
                                     const Json &value) const;
    [[noreturn]] void throwWrongElement(std::string_view key, std::size_t index,
                                        const Json &element) const;
    [[noreturn]] void throwNested(std::string_view key, const TypeError &nested,
                                  std::optional<std::size_t> index = std::nullopt) const;

    const Json::object_t *m_object = nullptr;
    const char *m_record;
};

} // namespace tallivo
