#ifndef TESTS_TEMPLATES_TEMPLATESTESTACCESS_H
#define TESTS_TEMPLATES_TEMPLATESTESTACCESS_H

#include "templatecache.h"

namespace tarnvik {

// The settings a template cache has read, which only the tests ask for.
// A friend of TemplateCache.
class TemplatesTestAccess
{
public:
    static int cacheTimeout(const TemplateCache& cache) { return cache.getCacheTimeout(); }
    static int cacheSize(const TemplateCache& cache) { return cache.getCacheSize(); }
};

} // namespace tarnvik

#endif // TESTS_TEMPLATES_TEMPLATESTESTACCESS_H
