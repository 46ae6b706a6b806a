/*
 * Holds the demo server's event and guest data in memory and turns it into the JSON answers sent
 * to clients. loadSeed parses a seed document and Environment::fromSeed builds accounts, events
 * and registrations from it, with dates placed relative to the time passed in. Lookups return
 * pointers into those vectors, and the JSON builders compute their counts from the registrations
 * on each call, so no totals are stored. A check-in first goes through parseCheckInOut, which
 * proves the escort indexes valid, and then through checkInOut, which relies on that and changes
 * the registration.
 */
#include "demo_data.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>

#include <stdexcept>

namespace tallivo::demo {

namespace {

constexpr qint64 msPerMinute = 60'000;
constexpr qint64 msPerDay = 86'400'000;

// A missing or null key reads as an empty string, but any other type throws, so a mistake such as
// a bare number for "id" stops the loading with the key's name in the message.
QString text(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    if (!it->is_string())
        throw std::runtime_error(std::string("seed: \"") + key + "\" must be a string");
    return QString::fromStdString(it->get<std::string>());
}

// Unlike text(), this does not throw: a missing key or a value that is no boolean, such as the
// string "true", counts as false.
bool flag(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

// Sends null instead of "", so an empty field and an absent one look the same to the client.
Json textOrNull(const QString &value) {
    return value.isEmpty() ? Json(nullptr) : Json(value.toStdString());
}

// Dates use -1 for "not set", which becomes null here; 0 is still a date.
Json dateOrNull(qint64 ms) {
    return ms < 0 ? Json(nullptr) : Json(ms);
}

// Formats in UTC, so the text does not depend on the machine's time zone: 0 gives
// 1970-01-01T00:00:00.000Z.
std::string isoDate(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

Json presentDatesJson(const Person &person) {
    Json list = Json::array();
    for (const PresentDate &date : person.presentDates)
        list.push_back(
            {{"checkinDate", date.checkinDate}, {"checkoutDate", dateOrNull(date.checkoutDate)}});
    return list;
}

// Seeded guests who are in arrived a while ago; those who left, a little later.
void seedAttendance(Person &person, const Json &seed, qint64 now, int index) {
    // A seed with only "checkedOut" is ignored too, because nobody can leave without having
    // arrived.
    if (!flag(seed, "checkedIn"))
        return;
    person.checkedIn = true;
    // The remainder spreads arrivals from 35 to 91 minutes before now: index 0 gives 35, index 8
    // gives 91 and index 9 starts again at 35.
    person.checkinDate = now - (35 + 7 * (index % 9)) * msPerMinute;
    PresentDate date{person.checkinDate, -1};
    if (flag(seed, "checkedOut")) {
        person.checkedOut = true;
        // 20 minutes is less than the shortest stay of 35, so a seeded check-out lies at least 15
        // minutes in the past.
        person.checkoutDate = person.checkinDate + 20 * msPerMinute;
        date.checkoutDate = person.checkoutDate;
    }
    // The stay is stored in the list as well as in the person's own dates; checkInOut later closes
    // the last list entry, so both have to agree.
    person.presentDates.push_back(date);
}

// Serves main guests and escorts alike. For a main guest the seed object is the registration
// itself, for an escort it is an entry of its "escorts" list.
Person personFromSeed(const Json &seed, qint64 now, int index) {
    Person person;
    person.firstName = text(seed, "firstName");
    person.lastName = text(seed, "lastName");
    person.email = text(seed, "email");
    person.company = text(seed, "company");
    person.salutation = text(seed, "salutation");
    seedAttendance(person, seed, now, index);
    return person;
}

BadgeKind badgeKind(const QString &name) {
    if (name == u"pdf")
        return BadgeKind::Pdf;
    if (name == u"html")
        return BadgeKind::HtmlPage;
    if (name == u"pdf-rooted-path")
        return BadgeKind::PdfRootedPath;
    if (name == u"html-upper-case")
        return BadgeKind::UpperCasePage;
    if (name == u"not-a-pdf")
        return BadgeKind::NotAPdf;
    // text() gives an empty name for a missing "badge" key, so leaving the key out means no badge,
    // while a misspelt kind throws below.
    if (name.isEmpty() || name == u"none")
        return BadgeKind::None;
    throw std::runtime_error("seed: unknown badge kind " + name.toStdString());
}

// Turns an offset in days into an absolute time in milliseconds, or -1 when the key is missing or
// null. Fractions work: 0.5 adds 43,200,000 ms, and a negative offset lies before now.
qint64 offsetDate(const Json &seed, const char *key, qint64 now) {
    const auto it = seed.find(key);
    if (it == seed.end() || it->is_null())
        return -1;
    if (!it->is_number())
        throw std::runtime_error(std::string("seed: \"") + key + "\" must be a number");
    return now + qint64(it->get<double>() * double(msPerDay));
}

ApiError badRequest(const QString &message) {
    return {400, QStringLiteral("BAD_REQUEST"), message};
}

// Statuses whose people count as confirmed. APPEARED has to be among them, since checkInOut
// replaces CONFIRMED with it and the confirmed total would otherwise shrink with each arrival.
bool isCountedStatus(const QString &status) {
    return status == u"CONFIRMED" || status == u"APPEARED";
}

} // namespace

// Counts the people who are there at this moment. Someone who has left drops out here and is
// counted by checkedOutCount instead, so the two numbers never share a person.
int Registration::presentCount() const {
    int count = main.isPresent() ? 1 : 0;
    for (const Person &escort : escorts)
        count += escort.isPresent() ? 1 : 0;
    return count;
}

int Registration::checkedOutCount() const {
    int count = main.checkedOut ? 1 : 0;
    for (const Person &escort : escorts)
        count += escort.checkedOut ? 1 : 0;
    return count;
}

// Builds a whole environment or throws std::runtime_error on a seed that is not an object or holds
// a wrongly typed text, date or badge kind. Missing lists are treated as empty.
Environment Environment::fromSeed(const Json &seed, const QString &name, qint64 now) {
    if (!seed.is_object())
        throw std::runtime_error("seed: environment " + name.toStdString() + " missing");
    Environment env;
    env.name = name;
    for (const Json &item : seed.value("accounts", Json::array())) {
        // The values are matched to Account's fields by position, so this order must follow the
        // struct's declaration.
        env.accounts.push_back({text(item, "id"), text(item, "email"), text(item, "password"),
                                text(item, "tfaCode"), text(item, "firstName"),
                                text(item, "lastName")});
    }
    for (const Json &item : seed.value("events", Json::array())) {
        Event event;
        event.id = text(item, "id");
        event.displayName = text(item, "displayName");
        event.useDate = flag(item, "useDate");
        const qint64 start = offsetDate(item, "startDateOffsetDays", now);
        event.endDate = offsetDate(item, "endDateOffsetDays", now);
        Json record = Json::object();
        // Copies the seed's keys in their order and swaps the two offset keys for absolute dates,
        // so that keys unknown to this code still reach the client through eventJson.
        for (const auto &[key, value] : item.items()) {
            if (key == "startDateOffsetDays") {
                record["startDate"] = dateOrNull(start);
                // Registration opens 60 days before the start and closes one day before it. With
                // an offset of 10 it runs from 50 days ago until 9 days from now; without a start
                // both are null.
                record["registrationFrom"] = dateOrNull(start < 0 ? -1 : start - 60 * msPerDay);
                record["registrationUntil"] = dateOrNull(start < 0 ? -1 : start - msPerDay);
            } else if (key == "endDateOffsetDays") {
                record["endDate"] = dateOrNull(event.endDate);
            } else {
                record[key] = value;
            }
        }
        // Only the record for the client loses its dates. event.endDate keeps its value, which is
        // why checkInOut tests useDate before it looks at the end.
        if (!event.useDate) {
            record["startDate"] = nullptr;
            record["endDate"] = nullptr;
        }
        record["deletetionDate"] = nullptr;
        event.seed = std::move(record);
        env.events.push_back(std::move(event));
    }
    int index = 0;
    for (const Json &item : seed.value("registrations", Json::array())) {
        Registration registration;
        registration.id = text(item, "id");
        registration.eventId = text(item, "eventId");
        registration.ticketCode = text(item, "ticketCode");
        registration.status = text(item, "status");
        registration.language = text(item, "language");
        registration.internalNote = text(item, "internalNote");
        registration.eventInternalNote = text(item, "eventInternalNote");
        registration.accountId = text(item, "accountId");
        registration.vip = flag(item, "vip");
        registration.badge = badgeKind(text(item, "badge"));
        if (registration.badge != BadgeKind::None) {
            // The environment name is part of the hash, so the same registration id gets different
            // badge paths in the two environments. The result depends on nothing else and stays
            // the same across restarts.
            const QByteArray key =
                QCryptographicHash::hash((name + u'\n' + registration.id).toUtf8(),
                                         QCryptographicHash::Sha256)
                    .toHex()
                    .left(24);
            registration.badgePath =
                QStringLiteral("media/badges/%1/namensschild.pdf").arg(QString::fromLatin1(key));
            // The slash becomes part of the stored path, so findByBadgePath matches this
            // registration only when the slash is included.
            if (registration.badge == BadgeKind::PdfRootedPath)
                registration.badgePath.prepend(u'/');
        }
        // Spreads registrations over 12 to 28 days ago, with 3 more minutes per index. Index 20
        // gives 12 + 3 = 15 days and 60 minutes.
        registration.registerDate = now - (12 + index % 17) * msPerDay - index * 3 * msPerMinute;
        // Adds 0 to 4 days, which stays below the minimum age of 12 days, so the last change is
        // never in the future.
        registration.lastModified = registration.registerDate + (index % 5) * msPerDay;
        registration.main = personFromSeed(item, now, index);
        int escortIndex = 0;
        // The index is shifted by the escort's position, so a party does not arrive all at once:
        // for registration 0 the main guest came 35 minutes ago and the first escort 42.
        for (const Json &escort : item.value("escorts", Json::array()))
            registration.escorts.push_back(personFromSeed(escort, now, index + ++escortIndex));
        // Attendance overrides the seeded status, giving the same state that checkInOut leaves
        // behind after a real check-in.
        if (registration.presentCount() > 0 || registration.checkedOutCount() > 0)
            registration.status = QStringLiteral("APPEARED");
        env.registrations.push_back(std::move(registration));
        ++index;
    }
    return env;
}

// Ignores letter case and blanks around the typed address. The first match wins, and null means
// there is no such account.
const Account *Environment::findAccount(const QString &email) const {
    for (const Account &account : accounts) {
        if (account.email.compare(email.trimmed(), Qt::CaseInsensitive) == 0)
            return &account;
    }
    return nullptr;
}

const Account *Environment::accountById(const QString &id) const {
    for (const Account &account : accounts) {
        if (account.id == id)
            return &account;
    }
    return nullptr;
}

// The pointer refers into the events vector, so it must not be kept across a change to that
// vector.
const Event *Environment::findEvent(const QString &id) const {
    for (const Event &event : events) {
        if (event.id == id)
            return &event;
    }
    return nullptr;
}

// Two passes make a ticket code win over an id even if the registration with the matching id comes
// earlier in the list. The result is not const because checkInOut changes the registration through
// it.
Registration *Environment::findVisitor(const QString &identifier) {
    for (Registration &registration : registrations) {
        if (registration.ticketCode == identifier)
            return &registration;
    }
    for (Registration &registration : registrations) {
        if (registration.id == identifier)
            return &registration;
    }
    return nullptr;
}

const Registration *Environment::findByBadgePath(const QString &path) const {
    for (const Registration &registration : registrations) {
        // Registrations without a badge have an empty path; skipping them keeps an empty request
        // from matching one of them.
        if (!registration.badgePath.isEmpty() && registration.badgePath == path)
            return &registration;
    }
    return nullptr;
}

// Works on a copy of the stored record and adds fresh statistics, so a check-in shows up in the
// next answer without any bookkeeping.
Json Environment::eventJson(const Event &event) const {
    int confirmed = 0;
    int appeared = 0;
    int checkedOut = 0;
    int registrationsCount = 0;
    for (const Registration &registration : registrations) {
        if (registration.eventId != event.id)
            continue;
        ++registrationsCount;
        // A confirmed registration counts with all its escorts, whether or not they have come: two
        // escorts add 3. Attendance below is added whatever the status is.
        if (isCountedStatus(registration.status))
            confirmed += 1 + int(registration.escorts.size());
        appeared += registration.presentCount();
        checkedOut += registration.checkedOutCount();
    }
    Json record = event.seed;
    record["statistic"] = {{"registrations", registrationsCount},
                           {"confirmedVisitors", confirmed},
                           {"appearedVisitors", appeared},
                           {"checkedOutVisitors", checkedOut}};
    return record;
}

Json Environment::eventsJson() const {
    Json items = Json::array();
    for (const Event &event : events)
        items.push_back(eventJson(event));
    return {{"items", std::move(items)}};
}

// The index must lie within escorts. "number" starts at 0 and is the value parseCheckInOut expects
// back as escortPersonNumber, while the ticket suffix starts at 1: index 0 of ticket T1 gives
// T1-B1.
Json Environment::escortJson(const Registration &registration, qsizetype index) const {
    const Person &escort = registration.escorts[size_t(index)];
    return {
        {"number", qint64(index)},
        {"firstName", textOrNull(escort.firstName)},
        {"lastName", textOrNull(escort.lastName)},
        {"salutation", textOrNull(escort.salutation)},
        {"title", nullptr},
        {"company", textOrNull(escort.company)},
        {"email", textOrNull(escort.email)},
        {"ticketId", (registration.ticketCode + QStringLiteral("-B") + QString::number(index + 1))
                         .toStdString()},
        {"checkedIn", escort.checkedIn},
        {"checkedOut", escort.checkedOut},
        {"checkinDate", dateOrNull(escort.checkinDate)},
        {"checkoutDate", dateOrNull(escort.checkoutDate)},
        {"presentDates", presentDatesJson(escort)},
        {"visible", true},
        {"hasChanges", false},
        {"additionalTickets", Json::array()},
        {"selectedAmount", Json::object()},
        {"testInfo", nullptr}};
}

Json Environment::guestJson(const Registration &registration) const {
    const Person &main = registration.main;
    const Account *account = accountById(registration.accountId);
    // A guest without an account gets an id derived from the registration, so it is stable between
    // answers: r7 leads to ua-r7 here and u-ua-r7 for the user below.
    const std::string accountId =
        account ? account->id.toStdString() : ("ua-" + registration.id.toStdString());
    const std::string language =
        registration.language.isEmpty() ? std::string("de") : registration.language.toStdString();
    // Whether the account was found decides userStatus, isAccount and tfaEnabled together; the
    // last also needs a non-empty code.
    Json user = {{"id", "u-" + accountId},
                 {"created", isoDate(registration.registerDate)},
                 {"lastModified", isoDate(registration.lastModified)},
                 {"email", main.email.toStdString()},
                 {"userStatus", account ? "ACTIVE" : "GUEST"},
                 {"language", language},
                 {"isAccount", account != nullptr},
                 {"tfaEnabled", account && !account->tfaCode.isEmpty()}};
    Json userAccount = {{"id", accountId},
                        {"firstName", textOrNull(main.firstName)},
                        {"lastName", textOrNull(main.lastName)},
                        {"email", textOrNull(main.email)},
                        {"company", textOrNull(main.company)},
                        {"image", nullptr},
                        {"userStatus", "ACTIVE"},
                        {"calucatedLanguage",
                         {{"code", language}, {"name", language == "de" ? "Deutsch" : "English"}}},
                        {"user", std::move(user)}};
    Json escorts = Json::array();
    for (qsizetype i = 0; i < qsizetype(registration.escorts.size()); ++i)
        escorts.push_back(escortJson(registration, i));
    const bool confirmed = isCountedStatus(registration.status);
    return {
        {"id", registration.id.toStdString()},
        {"created", isoDate(registration.registerDate)},
        {"lastModified", isoDate(registration.lastModified)},
        {"status", registration.status.toStdString()},
        {"confirmed", confirmed},
        {"vip", registration.vip},
        {"visitorCount", qint64(1 + registration.escorts.size())},
        {"checkinCount", registration.presentCount()},
        {"checkoutCount", registration.checkedOutCount()},
        {"registerDate", registration.registerDate},
        {"confirmDate", confirmed ? Json(registration.registerDate + msPerMinute) : Json(nullptr)},
        {"declineDate", nullptr},
        {"eventType", "EVENT"},
        {"internalNote", textOrNull(registration.internalNote)},
        {"forceConfirmed", false},
        {"invited", registration.status == u"INVITED"},
        {"escortPersons", std::move(escorts)},
        {"userAccount", std::move(userAccount)}};
}

std::optional<Json> Environment::searchGuests(const QString &eventId, const QStringList &statuses,
                                              const QString &text) const {
    // An unknown event gives nullopt, which the caller can tell apart from a known event with an
    // empty result list.
    if (!findEvent(eventId))
        return std::nullopt;
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    Json items = Json::array();
    for (const Registration &registration : registrations) {
        // The status must be listed, so an empty status list finds nobody.
        if (registration.eventId != eventId || !statuses.contains(registration.status))
            continue;
        const Person &main = registration.main;
        const QStringList fields = {main.firstName, main.lastName, main.email, main.company};
        // Words may match in different fields, so a first name plus part of a company finds the
        // guest. Without any words all_of is true and the text excludes nobody. Escort names are
        // not searched.
        const bool matches = std::all_of(words.begin(), words.end(), [&](const QString &word) {
            return std::any_of(fields.begin(), fields.end(), [&](const QString &field) {
                return field.contains(word, Qt::CaseInsensitive);
            });
        });
        if (matches)
            items.push_back(guestJson(registration));
    }
    return Json{{"items", std::move(items)}};
}

// Combines the state of one registration with totals over its whole event, which are counted here
// in the same way as in eventJson.
Json Environment::guestInfoJson(const Registration &registration) const {
    const Event *event = findEvent(registration.eventId);
    int confirmed = 0;
    int appeared = 0;
    int checkedOut = 0;
    for (const Registration &other : registrations) {
        if (other.eventId != registration.eventId)
            continue;
        if (isCountedStatus(other.status))
            confirmed += 1 + int(other.escorts.size());
        appeared += other.presentCount();
        checkedOut += other.checkedOutCount();
    }
    // Without a known event or a "maxVisitor" key the total is 0, and the free slots then come out
    // as 0 too.
    const qint64 total = event ? event->seed.value("maxVisitor", qint64(0)) : 0;
    const Person &main = registration.main;
    Json escorts = Json::array();
    for (qsizetype i = 0; i < qsizetype(registration.escorts.size()); ++i)
        escorts.push_back(escortJson(registration, i));
    // Differences are cut off at 0: 100 places with 103 confirmed give 0 free slots. Open visitors
    // are those neither present nor gone, so 10 confirmed, 4 present and 3 checked out leave 3.
    return {{"ticketId", registration.ticketCode.toStdString()},
            {"status", registration.status.toStdString()},
            {"firstName", textOrNull(main.firstName)},
            {"lastName", textOrNull(main.lastName)},
            {"email", textOrNull(main.email)},
            {"calucatedLanguage", registration.language.isEmpty()
                                      ? std::string("de")
                                      : registration.language.toStdString()},
            {"internalNote", textOrNull(registration.internalNote)},
            {"eventInternalNote", textOrNull(registration.eventInternalNote)},
            {"visitorCount", qint64(1 + registration.escorts.size())},
            {"checkinCount", registration.presentCount()},
            {"checkoutCount", registration.checkedOutCount()},
            {"mainGuestCheckedIn", main.checkedIn},
            {"mainGuestCheckedOut", main.checkedOut},
            {"mainGuestCheckinDate", dateOrNull(main.checkinDate)},
            {"mainGuestCheckoutDate", dateOrNull(main.checkoutDate)},
            {"mainGuestPresentDates", presentDatesJson(main)},
            {"canPrintLabels", registration.badge != BadgeKind::None},
            {"printLabelAfterCheckin", false},
            {"canCustomizeDate", false},
            {"disableCheckin", false},
            {"requireVisitorTest", false},
            {"eventTotal", total},
            {"eventFreeSlots", std::max<qint64>(0, total - confirmed)},
            {"eventSumAppearedVisitor", appeared},
            {"eventSumConfirmedVisitor", confirmed},
            {"eventSumCheckedOutVisitor", checkedOut},
            {"eventSumOpenVisitor", std::max(0, confirmed - appeared - checkedOut)},
            {"additionalTicketIds", Json::array()},
            {"ticketSelectedAmount", Json::object()},
            {"escortPersons", std::move(escorts)}};
}

// Checks first and changes afterwards, so a refused request leaves the registration untouched. The
// request must have been parsed against this same registration.
std::variant<Json, ApiError> Environment::checkInOut(Registration &registration,
                                                     const CheckInOutRequest &request, qint64 now) {
    // Indexes escorts without a bounds check, relying on the range test in parseCheckInOut.
    auto person = [&](const CheckInOutItem &item) -> Person & {
        return item.mainGuest ? registration.main : registration.escorts[size_t(item.escortIndex)];
    };
    const Event *event = findEvent(registration.eventId);
    // An ended event refuses the whole request if it holds any check-in, but check-outs alone
    // still go through so that remaining guests can leave.
    if (!request.checkin.empty() && event && event->useDate && event->endDate >= 0 &&
        event->endDate < now) {
        return ApiError{400, QStringLiteral("EVENT_FINISHED"),
                        QStringLiteral("Die Veranstaltung ist bereits beendet.")};
    }
    // Counts real changes before making any. Checking in someone present or checking out someone
    // absent adds 0; the request fails only if nobody would change, and otherwise the loops below
    // skip such entries.
    int changes = 0;
    for (const CheckInOutItem &item : request.checkin)
        changes += person(item).isPresent() ? 0 : 1;
    for (const CheckInOutItem &item : request.checkout)
        changes += person(item).isPresent() ? 1 : 0;
    if (changes == 0) {
        return ApiError{
            400, QStringLiteral("NOTHING_TO_CHANGE"),
            QStringLiteral("Die gewählten Personen sind bereits ein- bzw. ausgecheckt.")};
    }
    for (const CheckInOutItem &item : request.checkin) {
        Person &p = person(item);
        if (p.isPresent())
            continue;
        p.checkedIn = true;
        // Someone who left earlier may return: the check-out is cleared, and a new stay is
        // appended so that the earlier one remains in presentDates.
        p.checkedOut = false;
        p.checkinDate = request.checkinDate;
        p.checkoutDate = -1;
        p.presentDates.push_back({request.checkinDate, -1});
    }
    for (const CheckInOutItem &item : request.checkout) {
        Person &p = person(item);
        if (!p.isPresent())
            continue;
        p.checkedOut = true;
        // The request carries a single time, checkinDate, which serves as the check-out time here.
        p.checkoutDate = request.checkinDate;
        // The last entry is the open stay, because check-ins append to the end.
        if (!p.presentDates.empty())
            p.presentDates.back().checkoutDate = request.checkinDate;
    }
    // The note goes to the event note, not to the registration's internalNote. An empty one keeps
    // the existing text, so a request cannot erase it.
    if (!request.internalNote.isEmpty())
        registration.eventInternalNote = request.internalNote;
    registration.status = QStringLiteral("APPEARED");
    registration.lastModified = now;
    // Built after the changes, so the counts and dates in the answer already include them.
    Json answer = guestInfoJson(registration);
    if (request.printLabels && registration.badge != BadgeKind::None)
        answer["labelAsset"] = {{"id", ("la-" + registration.id).toStdString()},
                                {"defaultImagePath", registration.badgePath.toStdString()},
                                {"mimeType", "application/pdf"}};
    return answer;
}

// Returns the first problem found as a 400 error. On success each escort index fits this
// registration and no person occurs twice, which checkInOut depends on.
std::variant<CheckInOutRequest, ApiError> parseCheckInOut(const Json &body,
                                                          const Registration &registration) {
    if (!body.is_object())
        return badRequest(QStringLiteral("Der Inhalt muss ein JSON-Objekt sein."));
    CheckInOutRequest request;
    const auto printLabels = body.find("printLabels");
    const auto internalNote = body.find("internalNote");
    const auto checkinDate = body.find("checkinDate");
    if (printLabels == body.end() || !printLabels->is_boolean())
        return badRequest(QStringLiteral("printLabels fehlt oder ist kein Wahrheitswert."));
    if (internalNote != body.end() && !internalNote->is_null() && !internalNote->is_string())
        return badRequest(QStringLiteral("internalNote ist kein Text."));
    // The JSON library keeps non-negative integers as unsigned 64-bit values, so one above the
    // qint64 maximum has to be refused before get<qint64> would turn it into a different number.
    if (checkinDate == body.end() || !checkinDate->is_number_integer() ||
        (checkinDate->is_number_unsigned() &&
         checkinDate->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max())))
        return badRequest(QStringLiteral("checkinDate fehlt oder ist keine ganze Zahl."));
    request.printLabels = printLabels->get<bool>();
    if (internalNote != body.end() && internalNote->is_string())
        request.internalNote = QString::fromStdString(internalNote->get<std::string>());
    request.checkinDate = checkinDate->get<qint64>();

    // One slot per person, with the main guest at 0 and escort i at i + 1. It is shared by both
    // lists, so naming someone for check-in and check-out in one request is refused as well.
    std::vector<bool> seen(registration.escorts.size() + 1, false);
    // Both lists are required, even if one of them is empty.
    for (const char *key : {"checkinGuests", "checkoutGuests"}) {
        const auto list = body.find(key);
        if (list == body.end() || !list->is_array())
            return badRequest(
                QStringLiteral("%1 fehlt oder ist keine Liste.").arg(QLatin1String(key)));
        auto &target =
            std::string_view(key) == "checkinGuests" ? request.checkin : request.checkout;
        for (const Json &item : *list) {
            if (!item.is_object())
                return badRequest(
                    QStringLiteral("Ein Eintrag in %1 ist kein Objekt.").arg(QLatin1String(key)));
            // A missing key is read as null, so leaving out the escort keys and sending them as
            // null are equally valid for a main guest.
            const Json mainGuest = item.value("mainGuest", Json(nullptr));
            const Json escort = item.value("escortPerson", Json(nullptr));
            const Json number = item.value("escortPersonNumber", Json(nullptr));
            CheckInOutItem parsed;
            // Just two shapes pass: the main guest with no escort data, or an escort with a number
            // in range. With two escorts the numbers 0 and 1 are valid and 2 is refused.
            if (mainGuest == Json(true) && escort.is_null() && number.is_null()) {
                parsed.mainGuest = true;
            } else if (mainGuest == Json(false) && escort == Json(true) &&
                       number.is_number_integer() && number.get<qint64>() >= 0 &&
                       number.get<qint64>() < qint64(registration.escorts.size())) {
                parsed.escortIndex = number.get<qsizetype>();
            } else {
                return badRequest(
                    QStringLiteral("Ungültige Person in %1.").arg(QLatin1String(key)));
            }
            const size_t slot = parsed.mainGuest ? 0 : size_t(parsed.escortIndex) + 1;
            if (seen[slot])
                return badRequest(QStringLiteral("Eine Person ist mehrfach angegeben."));
            seen[slot] = true;
            target.push_back(parsed);
        }
    }
    return request;
}

// An empty file name selects the seed in the Qt resources. Both environments get the same now, so
// their relative dates line up.
Seed loadSeed(const QString &file, qint64 now) {
    const QString path = file.isEmpty() ? QStringLiteral(":/tallivo-demo/seed.json") : file;
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read seed " + path.toStdString());
    // With exceptions turned off, broken JSON yields a discarded value that is no object, so it
    // ends in the same error as a valid document of the wrong type.
    const Json seed = Json::parse(input.readAll().toStdString(), nullptr, false);
    if (!seed.is_object())
        throw std::runtime_error("seed " + path.toStdString() + " is no JSON object");
    // A missing environment key becomes null, which fromSeed rejects with the environment's name,
    // so both must be in the seed.
    return {
        Environment::fromSeed(seed.value("produktiv", Json()), QStringLiteral("Produktiv"), now),
        Environment::fromSeed(seed.value("test", Json()), QStringLiteral("Test"), now)};
}

// The base must end with a slash, since none is added here: ticket T1 appends checkin/T1?lang=de.
// The code is inserted without percent-encoding.
QString ticketText(const QString &baseUrl, const QString &ticketCode) {
    return baseUrl + QStringLiteral("checkin/") + ticketCode + QStringLiteral("?lang=de");
}

} // namespace tallivo::demo
