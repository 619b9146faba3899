/*
 * Moves a shot a fixed step each frame until it has passed its range or hit an enemy; either one
 * spends it.
 */
#include "src/projectile.hpp"

#include <cmath>

#include "src/enemy.hpp"

namespace mirk {

Projectile::Projectile(std::string_view projectileType, double start, int dir)
    : type(projectileType), x(start), direction(dir), startX(start) {}

bool Projectile::update() {
  if (!isActive) return false;
  x += direction * speed;
  // Distance is taken from the start, so both directions have the same reach.
  if (std::fabs(x - startX) > range) {
    isActive = false;
    return false;
  }
  return true;
}

void Projectile::hit_enemy(Enemy& enemy) {
  enemy.take_damage(damage);
  isActive = false;
}

}  // namespace mirk
