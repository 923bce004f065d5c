#pragma once

namespace RTE::Parameter {

class C_Tree;

// Replaces a tree's own value copy; the host application supplies it.
class CopyHandler
{
public:
    virtual ~CopyHandler() = default;
    virtual void copyValues(const C_Tree& source, C_Tree& target) = 0;
};

} // namespace RTE::Parameter
