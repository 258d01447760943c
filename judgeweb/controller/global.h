#ifndef CONTROLLER_GLOBAL_H
#define CONTROLLER_GLOBAL_H

// The long-lived server objects. Start-up creates each one before the
// listener exists and never replaces it, so request threads read these
// pointers without locking.

namespace tarnvik {
class FileLogger;
class HttpSessionStore;
class StaticFileController;
class TemplateCache;
} // namespace tarnvik
class LoginThrottle;
class ProblemCache;
class WebCache;

extern tarnvik::FileLogger* logger;
extern tarnvik::HttpSessionStore* sessionStore;
extern tarnvik::StaticFileController* staticFileController;
extern tarnvik::TemplateCache* templateCache;
extern WebCache* webCache;
extern ProblemCache* problemCache;
extern LoginThrottle* loginThrottle;

#endif // CONTROLLER_GLOBAL_H
