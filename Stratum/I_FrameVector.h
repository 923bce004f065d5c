/*
 * Declares a frame whose components are looked up by name and choice number together, while the
 * active choice and the enabled flag are kept per position. A reader asks for the active choice of
 * a position and passes it on to fetch the matching component.
 */
#pragma once

#include "Stratum/I_Frame.h"

namespace BufferApi {

// Several candidate vectors (choices) per position, the active choice and an enabled flag.
class I_FrameVector : public virtual I_Frame
{
public:
    static const std::string COMPONENT_U;
    static const std::string COMPONENT_V;
    static const std::string COMPONENT_W;
    static const std::string COMPONENT_ACTIVE_CHOICE;
    static const std::string COMPONENT_ENABLED;

    virtual void AddVectorComponent(const std::string& name, E_DataType type) = 0;
    virtual void RemoveVectorComponent(const std::string& name) = 0;
    virtual bool HasActiveChoice(int x, int y, int z) const = 0;
    // The result is signed while GetNumberOfChoices is unsigned: compared directly, a negative
    // choice would turn into a huge unsigned number.
    virtual int GetActiveChoice(int x, int y, int z) const = 0;
    virtual unsigned GetNumberOfChoices() const = 0;
    virtual int GetVectorComponentIndex(const std::string& name, int choice) const = 0;
    virtual I_Component* GetVectorComponent(const std::string& name, int choice) const = 0;
    virtual unsigned GetGridX() const = 0;
    virtual unsigned GetGridY() const = 0;
    virtual unsigned GetGridZ() const = 0;
    virtual bool IsEnabled(int x, int y, int z) const = 0;
    virtual void SetActiveChoice(int x, int y, int z, int value) = 0;
    virtual void SetEnabled(int x, int y, int z, bool enabled) = 0;
    virtual void SetGridX(unsigned grid) = 0;
    virtual void SetGridY(unsigned grid) = 0;
    virtual void SetGridZ(unsigned grid) = 0;
};

} // namespace BufferApi
