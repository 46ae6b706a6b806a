#pragma once

#include "net/http_message.h"

#include <QByteArray>

namespace tallivo {

// Takes the body of an answer while it arrives, so that a large one is never held whole.
class BodySink {
public:
    virtual ~BodySink() = default;
    // The final answer's status and headers (not a redirect that is followed), before any of its
    // body: true takes the body through write(), false leaves it in the response as usual.
    virtual bool accept(const HttpResponse &head) = 0;
    // The taken body's next bytes, in order. The body is complete once send() returns; when
    // send() throws, it was cut short.
    virtual void write(QByteArray bytes) = 0;
    // The taken body will not be completed: its request went away with the client, and send()
    // may never return.
    virtual void abandon() {}
};

} // namespace tallivo
