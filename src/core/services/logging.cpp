/*
 * Defines the logging categories under a shared prefix, so that one filter rule such as tallivo.*
 * covers them.
 */
#include "logging.h"

Q_LOGGING_CATEGORY(lcSession, "tallivo.session")
Q_LOGGING_CATEGORY(lcHttp, "tallivo.http")
Q_LOGGING_CATEGORY(lcStore, "tallivo.store")
Q_LOGGING_CATEGORY(lcCheckIn, "tallivo.checkin")
Q_LOGGING_CATEGORY(lcSearch, "tallivo.search")
Q_LOGGING_CATEGORY(lcSettings, "tallivo.settings")
Q_LOGGING_CATEGORY(lcPrint, "tallivo.print")
Q_LOGGING_CATEGORY(lcTasks, "tallivo.tasks")
