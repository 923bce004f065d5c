#pragma once

#include <QByteArray>

#include <functional>
#include <map>
#include <memory>

namespace DataObjects {

// A shape attached to one particle. The host application supplies the shape classes
// and registers a creator per shape id; sets store the id and the serialised bytes.
class I_ParticleShape
{
public:
    using Creator = std::function<std::unique_ptr<I_ParticleShape>()>;

    I_ParticleShape() = default;
    I_ParticleShape(const I_ParticleShape&) = default;
    I_ParticleShape& operator=(const I_ParticleShape&) = default;
    virtual ~I_ParticleShape();

    virtual unsigned short GetShapeId() const = 0;
    virtual QByteArray Serialize() const = 0;
    virtual void Deserialize(const QByteArray& data) = 0;

    // Id 0 is reserved; an empty creator removes the id's registration. Registration is
    // expected at start-up, before shapes are created: the registry takes no lock.
    static void Register(unsigned short id, const Creator& creator);
    static std::unique_ptr<I_ParticleShape> Create(unsigned short id);

private:
    // Created empty at load (TesseraStartup.cpp).
    static std::map<unsigned short, Creator> registry;
};

} // namespace DataObjects
