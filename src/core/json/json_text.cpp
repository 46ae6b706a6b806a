#include "json/json_text.h"

#include "entities/failure.h"
#include "json/json_scanner.h"

#include <string_view>
#include <vector>

namespace tallivo {

namespace {

// Builds the document from the scanner's calls, with containers on a stack of its own.
class DocumentBuilder : public JsonSaxTypes {
public:
    explicit DocumentBuilder(const char *keepOnly)
        : m_keepOnly(keepOnly) {}

    bool null() { return scalar(nullptr); }
    bool boolean(bool value) { return scalar(value); }
    bool number_integer(number_integer_t value) { return scalar(value); }
    bool number_unsigned(number_unsigned_t value) { return scalar(value); }
    bool number_float(number_float_t value, const string_t &) { return scalar(value); }
    bool string(string_t &value) { return scalar(std::move(value)); }
    bool binary(binary_t &) { return true; } // JSON text has none
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(string_t &key) {
        if (m_skipDepth > 0)
            return true;
        if (m_keepOnly && m_open.size() == 1 && key != m_keepOnly) {
            m_skipNext = true;
            return true;
        }
        // A repeated key replaces the earlier value.
        m_member = &m_open.back()->get_ref<Json::object_t &>()[std::move(key)];
        return true;
    }

    Json take() { return std::move(m_root); }

private:
    // Whether the value at hand is one of the members left out, or inside one.
    bool skipped() {
        if (m_skipDepth > 0)
            return true;
        return std::exchange(m_skipNext, false);
    }

    Json *place(Json value) {
        if (m_open.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        Json &parent = *m_open.back();
        if (parent.is_array()) {
            auto &elements = parent.get_ref<Json::array_t &>();
            elements.push_back(std::move(value));
            return &elements.back();
        }
        *m_member = std::move(value);
        return m_member;
    }

    bool scalar(Json value) {
        if (!skipped())
            place(std::move(value));
        return true;
    }

    bool open(Json container) {
        if (skipped()) {
            ++m_skipDepth;
            return true;
        }
        // The open containers are never elements of the array being filled, so growing it
        // moves none of them.
        m_open.push_back(place(std::move(container)));
        return true;
    }

    bool close() {
        if (m_skipDepth > 0)
            --m_skipDepth;
        else
            m_open.pop_back();
        return true;
    }

    const char *m_keepOnly;
    Json m_root;
    std::vector<Json *> m_open;
    Json *m_member = nullptr; // in an object: the value of the pending key
    bool m_skipNext = false;
    std::size_t m_skipDepth = 0;
};

} // namespace

Json parseJsonText(QByteArrayView utf8, const char *keepOnly) {
    WholeBody body(utf8);
    DocumentBuilder builder(keepOnly);
    JsonScanner<DocumentBuilder> scanner(body, ListingEncoding::utf8, builder, 1);
    switch (scanner.run()) {
    case JsonScanner<DocumentBuilder>::Outcome::parsed:
        return builder.take();
    case JsonScanner<DocumentBuilder>::Outcome::notUtf8:
        throw FormatFailure(QStringLiteral("The answer is not UTF-8 text"));
    case JsonScanner<DocumentBuilder>::Outcome::notJson:
        break;
    }
    throw FormatFailure(QStringLiteral("The answer is not JSON"));
}

} // namespace tallivo
