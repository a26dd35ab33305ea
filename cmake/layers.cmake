# The layers of the tree, lowest first. Each entry names the folders of one layer (a folder holds its
# subfolders unless a subfolder is named in a layer of its own); single files may be placed apart.
# A folder may include its own layer's folders (never round a circle) and every layer below it; nothing
# else. tools/layer_check.py reads this table, the build makes one library a layer from it, and
# docs/LAYERS.md explains it.
set(MORVALE_LAYERS platform services system engine world actors classes flow program)

# The operating system's parts behind our own interfaces, and the renderer plug-ins with their boundary.
set(MORVALE_LAYER_platform platform plugins)
# Errors, logging, maths, files and archives, settings, streams, codecs, sockets, the message table, and
# the toolkit's pattern test, which the file searches share.
set(MORVALE_LAYER_services core/base core/math engine/fixed engine/file engine/pod engine/ini support)
# The game's own shell over the platform: window procedure, timer, controllers, movies, the display.
set(MORVALE_LAYER_system wincore)
# Drawing (2D, rasteriser, 3D pipeline, the plug-in host), sound, fonts, draw surfaces and the toolkit.
set(MORVALE_LAYER_engine engine/2d engine/raster engine/render engine/mini3d engine/plugin engine/surface
    engine/toolkit sound core/font)
# The world the actors live in: sets, cameras, lights, models, paths, courses, ground, particles, the
# game's sound layer.
set(MORVALE_LAYER_world core/set core/camera core/light core/model core/path core/course core/ground
    core/particle core/sound)
# The actor framework: actors, characters and the event list.
set(MORVALE_LAYER_actors core/actor core/character core/event)
# The game's classes: items, enemies, heroes, fire, gore and puzzles.
set(MORVALE_LAYER_classes core/items core/enemies core/heroes core/fire core/gore core/puzzle)
# The game flow: the game, missions, scripts, menus, field notes, the network game, start-up, and the game
# loop that drives them all.
set(MORVALE_LAYER_flow core/game core/mission core/script core/frontend core/journal core/net core/startup
    core/game_loop)
# The program's entry point.
set(MORVALE_LAYER_program wincore/main.cpp)
