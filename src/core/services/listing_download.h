#pragma once

#include "entities/event.h"
#include "entities/guest.h"
#include "net/http_client.h"

#include <QCoroTask>
#include <QList>

namespace tallivo {

// readGuestListing and readEventListing on a worker thread, so that the window keeps drawing while
// a large answer is read. The worker owns the answer and frees it there; the caller gets the
// records, or the failure the reader threw, back on its own thread once the worker is done (a
// ServerErrorFailure in its place when the status is 500 to 599). A caller that has gone away
// meanwhile must check for that after the wait, as after any other.
QCoro::Task<QList<Guest>> readGuestListingOnWorker(HttpResponse response);
QCoro::Task<QList<Event>> readEventListingOnWorker(HttpResponse response);

// Sends the request and reads its answer as a guest listing on a worker while the body arrives,
// so that the records are ready soon after its last byte and the whole body is never held. Only
// a 200 JSON answer in UTF-8 or ISO-8859-1 is read so; any other answer is read whole by
// readGuestListingOnWorker. The records and failures are those of send() and readGuestListing:
// an answer cut short fails as send() fails, whatever of it was read.
QCoro::Task<QList<Guest>> sendForGuestListing(HttpClient &http, HttpRequest request);

// Listings being read while they arrive, for tests: each worker ends when its body is complete,
// cut short or abandoned.
int listingDownloadsInProgress();

} // namespace tallivo
