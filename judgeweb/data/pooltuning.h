#ifndef DATA_POOLTUNING_H
#define DATA_POOLTUNING_H

namespace Tolm_Database {

// How a pool shares and keeps its connections. -1 / 0 mean "choose from
// the driver" where noted; the pool resolves them once when it is built.
struct PoolTuning
{
    enum ConnectionMode { automaticMode = 0, perThreadMode = 1, sharedMode = 2 };

    int idleCloseMs = 60000; // 0 = never close an idle connection
    int connectionMode = perThreadMode;
    int spacingMs = -1; // -1 = automatic
};

} // namespace Tolm_Database

#endif // DATA_POOLTUNING_H
