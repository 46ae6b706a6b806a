/*
 * Builds the exceptions' texts, keeping a std::string copy beside each QString so that the pointer
 * from what() lasts as long as the exception.
 */
#include "failure.h"

namespace tallivo {

Failure::Failure(QString description)
    : m_description(std::move(description))
    , m_what(m_description.toStdString())
{
}

MessageFailure::MessageFailure(const QString &message)
    : Failure(QStringLiteral("Exception: ") + message)
    , m_message(message)
{
}

TypeError::TypeError(QString description)
    : m_description(std::move(description))
    , m_what(m_description.toStdString())
{
}

} // namespace tallivo
