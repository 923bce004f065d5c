#pragma once

namespace RTE::Parameter {

// What an action runs when it is executed; the owner of the tree supplies it.
class I_ActionCallback
{
public:
    virtual ~I_ActionCallback() = default;
    virtual void OnExecute() = 0;
};

} // namespace RTE::Parameter
