#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <variant>
#include <vector>

namespace tallivo::demo {

using Json = nlohmann::ordered_json;

struct Account {
    QString id;
    QString email;
    QString password;
    QString tfaCode; // empty: no second factor
    QString firstName;
    QString lastName;
};

// A check-in with its check-out (-1 while the person is still there).
struct PresentDate {
    qint64 checkinDate = 0;
    qint64 checkoutDate = -1;
};

struct Person {
    QString firstName;
    QString lastName;
    QString email;
    QString company;
    QString salutation;
    bool checkedIn = false;
    bool checkedOut = false;
    qint64 checkinDate = -1;
    qint64 checkoutDate = -1;
    std::vector<PresentDate> presentDates;

    bool isPresent() const { return checkedIn && !checkedOut; }
};

enum class BadgeKind {
    None,
    Pdf,
    HtmlPage,      // a page holding "<!doctype": there is no badge
    PdfRootedPath, // a PDF whose label path begins with "/", so the address has "//"
    UpperCasePage, // a 200 page whose document type is written in capitals only
    NotAPdf,       // bytes that no PDF reader opens, without the word "doctype"
};

struct Registration {
    QString id;
    QString eventId;
    QString ticketCode;
    QString status;
    QString language;
    QString internalNote;
    QString eventInternalNote;
    QString accountId;
    bool vip = false;
    BadgeKind badge = BadgeKind::None;
    QString badgePath; // relative to the base URL, empty without badge
    qint64 registerDate = 0;
    qint64 lastModified = 0;
    Person main;
    std::vector<Person> escorts;

    int presentCount() const;
    int checkedOutCount() const;
};

struct Event {
    QString id;
    QString displayName;
    bool useDate = false;
    qint64 endDate = -1;
    Json seed; // the seed's keys, dates already made absolute
};

// One check-in/out request after validation.
struct CheckInOutItem {
    bool mainGuest = false;
    qsizetype escortIndex = -1;
};

struct CheckInOutRequest {
    bool printLabels = false;
    QString internalNote;
    qint64 checkinDate = 0;
    std::vector<CheckInOutItem> checkin;
    std::vector<CheckInOutItem> checkout;
};

// A refused request: HTTP status plus the server's error object.
struct ApiError {
    int status = 400;
    QString errorType;
    QString errorMessage;
};

// The data of one server environment ("Produktiv" or "Test").
class Environment {
public:
    // Reads one environment object of the seed; dates are offsets from now.
    static Environment fromSeed(const Json &seed, const QString &name, qint64 now);

    QString name;
    std::vector<Account> accounts;
    std::vector<Event> events;
    std::vector<Registration> registrations;

    const Account *findAccount(const QString &email) const;
    const Event *findEvent(const QString &id) const;
    // By ticket code, else by registration id.
    Registration *findVisitor(const QString &identifier);
    const Registration *findByBadgePath(const QString &path) const;

    Json eventsJson() const;
    // Guests of the event whose status is listed and whose names, e-mail or company hold every
    // word of the search text; nullopt for an unknown event.
    std::optional<Json> searchGuests(const QString &eventId, const QStringList &statuses,
                                     const QString &text) const;
    Json guestInfoJson(const Registration &registration) const;
    // Applies the request; the answer object on success.
    std::variant<Json, ApiError> checkInOut(Registration &registration,
                                            const CheckInOutRequest &request, qint64 now);

private:
    Json eventJson(const Event &event) const;
    Json guestJson(const Registration &registration) const;
    Json escortJson(const Registration &registration, qsizetype index) const;
    const Account *accountById(const QString &id) const;
};

// Reads a check-in/out body; a 400 error when a key is missing, of the wrong kind, or names a
// person twice or one the registration does not have.
std::variant<CheckInOutRequest, ApiError> parseCheckInOut(const Json &body,
                                                          const Registration &registration);

// The environments of a seed document: "produktiv" and "test".
struct Seed {
    Environment produktiv;
    Environment test;
};
// Reads the seed file (empty: the bundled one). Throws std::runtime_error with a message.
Seed loadSeed(const QString &file, qint64 now);

QString ticketText(const QString &baseUrl, const QString &ticketCode);

} // namespace tallivo::demo
