/*
 * Defines the process-wide service pointers, each starting as null.
 */
#include "global.h"

tarnvik::FileLogger* logger = nullptr;
tarnvik::HttpSessionStore* sessionStore = nullptr;
tarnvik::StaticFileController* staticFileController = nullptr;
tarnvik::TemplateCache* templateCache = nullptr;
WebCache* webCache = nullptr;
ProblemCache* problemCache = nullptr;
LoginThrottle* loginThrottle = nullptr;
