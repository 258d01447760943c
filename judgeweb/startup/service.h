#ifndef STARTUP_SERVICE_H
#define STARTUP_SERVICE_H

#include "servicehost.h"

// A service whose application object is of type Application (for example
// QCoreApplication). Subclasses implement only the hooks they need.
template<typename Application>
class Service : public ServiceHost
{
public:
    Service(int argc, char** argv, const QString& name)
        : ServiceHost(argc, argv, name)
    {
    }

protected:
    QCoreApplication* createApplication(int& argc, char** argv) override
    {
        return new Application(argc, argv);
    }

    int executeApplication() override { return Application::exec(); }
};

#endif // STARTUP_SERVICE_H
