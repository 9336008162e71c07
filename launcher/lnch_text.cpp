// lnch_text: the launcher's own texts in five languages and the current
// language. Every caption, status line, bar text and error message the window
// or the headless report shows is looked up here by key; a key that is not in
// the table comes back as given, which lets the build script's progress lines
// through untouched when no translation is known. The table is constant and
// may be read from any thread; the current language is written by the main
// thread only.
//
// Translations address the player informally in German, Italian and Spanish,
// formally in French except the key-capture prompts. French keeps a plain
// space before ":", "!" and "?". A text that names a button uses that
// button's caption in the same language.
#include "lnch_text.h"

#include <atomic>
#include <iterator>
#include <stdio.h>
#include <string.h>

// -------------------------------------------------------------- constants --

const char *const LANGUAGE_KEY[6] = {"", "english", "french", "german", "italian", "spanish"};
// Indexed by language number in the same order as LANGUAGE_KEY and the table's columns: 2 French,
// 3 German, 4 Italian, 5 Spanish. Entry 0 only fills the place below the first language, since
// languages count from 1. A language added to the table needs its entry at the same number here
// and in LANGUAGE_KEY, and the 1..5 ranges in lang_number and tr_has have to grow with it.
const char *const NOTES_LANG[6] = {"", "", "fr", "de", "it", "es"};

// Columns of a row: the key, then languages 1..5.
enum { COL_KEY = 0, COL_EN = 1, COLS = 6 };

// One row per text: key, English, French, German, Italian, Spanish.
// The ten keys from "Checking the ROM" to "Done" are the build script's own
// progress texts; rows added since follow them.
static constexpr const char *T[][COLS] = {
    {"news", "NEWS", "ACTUALITÉS", "NEUIGKEITEN", "NOVITÀ", "NOVEDADES"},
    {"nav_all", "see all ›", "tout voir ›", "alle ansehen ›", "vedi tutto ›", "ver todo ›"},
    {"verify", "VERIFY", "VÉRIFIER", "PRÜFEN", "VERIFICA", "VERIFICAR"},
    {"options", "OPTIONS", "OPTIONS", "OPTIONEN", "OPZIONI", "OPCIONES"},
    {"play", "PLAY", "JOUER", "SPIELEN", "GIOCA", "JUGAR"},
    {"download", "DOWNLOAD", "TÉLÉCHARGEMENT", "DOWNLOAD", "DOWNLOAD", "DESCARGA"},
    {"install", "INSTALL", "INSTALLATION", "INSTALLATION", "INSTALLAZIONE", "INSTALACIÓN"},
    {"st_ready", "Everything is up to date, ready to play!", "Tout est à jour, prêt à jouer !",
     "Alles ist aktuell, bereit zum Spielen!", "Tutto è aggiornato, pronto per giocare!",
     "¡Todo está al día, listo para jugar!"},
    {"st_offline", "Offline: updates not checked", "Hors ligne : mises à jour non vérifiées",
     "Offline: Updates nicht geprüft", "Offline: aggiornamenti non controllati",
     "Sin conexión: actualizaciones sin comprobar"},
    {"st_updating", "Updating the game…", "Mise à jour du jeu…", "Spiel wird aktualisiert…",
     "Aggiornamento del gioco…", "Actualizando el juego…"},
    {"st_building", "Building the game from your ROM…", "Création du jeu à partir de votre ROM…",
     "Das Spiel wird aus deiner ROM gebaut…", "Creazione del gioco dalla tua ROM…",
     "Creando el juego a partir de tu ROM…"},
    {"st_pack", "Getting the HD pack…", "Récupération du pack HD…", "HD-Paket wird heruntergeladen…",
     "Download del pacchetto HD…", "Descargando el paquete HD…"},
    {"st_failed", "Something went wrong: the reason is above",
     "Un problème est survenu : la raison est indiquée ci-dessus",
     "Etwas ist schiefgelaufen: Der Grund steht oben", "Qualcosa è andato storto: il motivo è qui sopra",
     "Algo ha salido mal: el motivo está arriba"},
    {"st_no_updates_here", "Ready to play (updates and the HD pack: Windows only for now)",
     "Prêt à jouer (mises à jour et pack HD : sous Windows pour l'instant)",
     "Bereit zum Spielen (Updates und HD-Paket: vorerst nur unter Windows)",
     "Pronto per giocare (aggiornamenti e pacchetto HD: per ora solo Windows)",
     "Listo para jugar (actualizaciones y paquete HD: por ahora solo Windows)"},
    {"retry", "RETRY", "RÉESSAYER", "WIEDERHOLEN", "RIPROVA", "REINTENTAR"},
    {"options_title", "GAME OPTIONS", "OPTIONS DU JEU", "SPIELOPTIONEN", "OPZIONI DI GIOCO",
     "OPCIONES DEL JUEGO"},
    {"options_note", "used when the game starts", "appliquées au lancement du jeu",
     "gelten ab dem nächsten Spielstart", "applicate all'avvio del gioco", "se aplican al iniciar el juego"},
    {"mode_classic", "Classic", "Classique", "Klassisch", "Classica", "Clásico"},
    {"mode_classic_help", "Like back then on the DS: two screens, the original picture",
     "Comme à l'époque sur DS : deux écrans, l'image d'origine",
     "Wie damals auf dem DS: zwei Bildschirme, das Originalbild",
     "Come ai tempi del DS: due schermi, l'immagine originale",
     "Como en su día en la DS: dos pantallas, la imagen original"},
    {"mode_modern", "Modern", "Moderne", "Modern", "Moderna", "Moderno"},
    {"mode_modern_help", "One wide screen, sharp 3D, HD pack, modern menus",
     "Un seul écran large, 3D nette, pack HD, menus modernes",
     "Ein breiter Bildschirm, scharfes 3D, HD-Paket, moderne Menüs",
     "Un solo schermo largo, 3D nitido, pacchetto HD, menu moderni",
     "Una pantalla ancha, 3D nítido, paquete HD, menús modernos"},
    {"mode_note", "The mode sets the whole look of the game at once",
     "Le mode règle d'un coup tout l'aspect du jeu",
     "Der Modus bestimmt auf einen Schlag das ganze Aussehen des Spiels",
     "La modalità cambia in un colpo tutto l'aspetto del gioco",
     "El modo cambia todo el aspecto del juego de una vez"},
    {"window", "Display", "Affichage", "Anzeige", "Visualizzazione", "Pantalla"},
    {"fullscreen", "Full screen", "Plein écran", "Vollbild", "Schermo intero", "Pantalla completa"},
    {"windowed", "Window", "Fenêtre", "Fenster", "Finestra", "Ventana"},
    {"volume", "Volume", "Volume", "Lautstärke", "Volume", "Volumen"},
    {"keys_action", "Action", "Action", "Aktion", "Azione", "Acción"},
    {"keys_key", "Key", "Touche", "Taste", "Tasto", "Tecla"},
    {"keys_key2", "Second key", "Seconde touche", "Zweite Taste", "Secondo tasto", "Segunda tecla"},
    {"keys_button", "Controller button", "Bouton de manette", "Controller-Taste", "Pulsante del controller",
     "Botón del mando"},
    {"keys_press_key", "Press a key…", "Appuie sur une touche…", "Drück eine Taste…", "Premi un tasto…",
     "Pulsa una tecla…"},
    {"keys_press_button", "Press a button…", "Appuie sur un bouton…", "Drück eine Controller-Taste…",
     "Premi un pulsante…", "Pulsa un botón…"},
    {"keys_no_pad", "No controller connected", "Aucune manette connectée", "Kein Controller verbunden",
     "Nessun controller collegato", "No hay ningún mando conectado"},
    {"keys_help", "Click a key to change it; right-click or Delete clears it. Saved at once for the next game start",
     "Cliquez sur une touche pour la changer ; clic droit ou Suppr pour l'effacer. Enregistré aussitôt pour le prochain lancement",
     "Klicke auf eine Taste, um sie zu ändern; Rechtsklick oder Entf löscht sie. Wird sofort für den nächsten Spielstart gespeichert",
     "Clicca su una casella per cambiarla; clic destro o Canc la svuota. Le modifiche vengono salvate subito per il prossimo avvio del gioco",
     "Haz clic en una casilla para cambiarla; clic derecho o Supr la borra. Se guarda al instante para la próxima partida"},
    {"keys_esc_cancels", "Esc cancels. A key used elsewhere swaps with this one",
     "Échap annule. Une touche déjà utilisée ailleurs est échangée avec celle-ci",
     "Esc bricht ab. Eine schon belegte Taste wird mit dieser getauscht",
     "Esc annulla. Un tasto già usato altrove viene scambiato con questo",
     "Esc cancela. Una tecla usada en otro sitio se intercambia con esta"},
    {"err_keys", "Couldn't write controls.ini: the keys are as they were",
     "Impossible d'écrire controls.ini : les touches n'ont pas changé",
     "controls.ini konnte nicht geschrieben werden: Die Tasten bleiben, wie sie waren",
     "Impossibile scrivere controls.ini: i tasti restano com'erano",
     "No se pudo escribir controls.ini: las teclas siguen como estaban"},
    {"launcher_size", "Launcher size", "Taille du lanceur", "Größe des Launchers", "Dimensione del launcher",
     "Tamaño del lanzador"},
    {"keys_pad", "Controller buttons", "Boutons de la manette", "Controller-Belegung", "Pulsanti del controller",
     "Botones del mando"},
    {"keys_keyboard", "Keyboard keys", "Touches du clavier", "Tastaturbelegung", "Tasti della tastiera",
     "Teclas del teclado"},
    {"configure", "Set up… ›", "Configurer… ›", "Einrichten… ›", "Configura… ›", "Configurar… ›"},
    {"reset_defaults", "Reset to defaults", "Rétablir les réglages par défaut", "Auf Standard zurücksetzen",
     "Ripristina impostazioni predefinite", "Restablecer valores predeterminados"},
    {"lang_name", "English", "Français", "Deutsch", "Italiano", "Español"},
    {"dl_waiting", "Waiting", "En attente", "Ausstehend", "In attesa", "En espera"},
    {"dl_update", "Update %s", "Mise à jour %s", "Update %s", "Aggiornamento %s", "Actualización %s"},
    {"dl_pack", "HD pack (%d/%d)", "Pack HD (%d/%d)", "HD-Paket (%d/%d)", "Pacchetto HD (%d/%d)",
     "Paquete HD (%d/%d)"},
    {"dl_done", "Everything is downloaded", "Tout est téléchargé", "Alles ist heruntergeladen",
     "Tutto è scaricato", "Todo está descargado"},
    {"in_copy", "Putting the new version in place", "Mise en place de la nouvelle version",
     "Neue Version wird eingesetzt", "Installazione della nuova versione", "Instalando la nueva versión"},
    {"in_build", "%s", "%s", "%s", "%s", "%s"},
    {"in_pack", "HD pack: %d/%d", "Pack HD : %d/%d", "HD-Paket: %d/%d", "Pacchetto HD: %d/%d",
     "Paquete HD: %d/%d"},
    {"in_done", "Everything is installed", "Tout est installé", "Alles ist installiert", "Tutto è installato",
     "Todo está instalado"},
    {"offline_news", "Offline: the notes of this version", "Hors ligne : les notes de cette version",
     "Offline: Hinweise zu dieser Version", "Offline: le note di questa versione",
     "Sin conexión: las notas de esta versión"},
    {"month", "JAN FEB MAR APR MAY JUN JUL AUG SEP OCT NOV DEC", "JAN FÉV MAR AVR MAI JUN JUL AOÛ SEP OCT NOV DÉC",
     "JAN FEB MÄR APR MAI JUN JUL AUG SEP OKT NOV DEZ", "GEN FEB MAR APR MAG GIU LUG AGO SET OTT NOV DIC",
     "ENE FEB MAR ABR MAY JUN JUL AGO SEP OCT NOV DIC"},
    {"update_available", "Version %s is out (updates are off in the settings)",
     "La version %s est sortie (mises à jour désactivées dans les paramètres)",
     "Version %s ist da (Updates sind in den Einstellungen aus)",
     "È uscita la versione %s (aggiornamenti disattivati nelle impostazioni)",
     "Ya está disponible la versión %s (actualizaciones desactivadas en los ajustes)"},
    {"st_rom", "Choose your Lumarka ROM (European or American, .nds or .zip)",
     "Choisissez votre ROM de Lumarka (européenne ou américaine, .nds ou .zip)",
     "Wähle deine Lumarka-ROM (europäisch oder amerikanisch, .nds oder .zip)",
     "Scegli la tua ROM di Lumarka (europea o americana, .nds o .zip)",
     "Elige tu ROM de Lumarka (europea o americana, .nds o .zip)"},
    {"choose_rom", "CHOOSE THE ROM", "CHOISIR LA ROM", "ROM WÄHLEN", "SCEGLI LA ROM", "ELEGIR LA ROM"},
    {"rom_title", "Your Lumarka ROM", "Votre ROM de Lumarka", "Deine Lumarka-ROM", "La tua ROM di Lumarka",
     "Tu ROM de Lumarka"},
    {"rom_copy", "Copying your ROM…", "Copie de votre ROM…", "Deine ROM wird kopiert…", "Copia della tua ROM…",
     "Copiando tu ROM…"},
    {"rom_bad", "%s can't be used (a ROM is a .nds or .zip file)",
     "%s est inutilisable (une ROM est un fichier .nds ou .zip)",
     "%s ist nicht verwendbar (eine ROM ist eine .nds- oder .zip-Datei)",
     "%s non si può usare (una ROM è un file .nds o .zip)", "%s no se puede usar (una ROM es un archivo .nds o .zip)"},
    {"err_build", "The build stopped: build/build.log says why",
     "La compilation s'est arrêtée : la cause est indiquée dans build/build.log",
     "Der Build wurde abgebrochen – den Grund findest du in build/build.log",
     "La compilazione si è fermata: il motivo è in build/build.log",
     "La compilación se ha detenido: el motivo está en build/build.log"},
    {"err_hdpack", "HD pack: %s", "Pack HD : %s", "HD-Paket: %s", "Pacchetto HD: %s", "Paquete HD: %s"},
    {"err_hdpack_missing", "The HD pack tool is missing: choose Classic in OPTIONS to play now",
     "L'outil du pack HD manque : choisissez Classique dans OPTIONS pour jouer",
     "Das HD-Werkzeug fehlt: Wähle Klassisch unter OPTIONEN, um gleich zu spielen",
     "Manca lo strumento del pacchetto HD: scegli Classica in OPZIONI per giocare subito",
     "Falta la herramienta del paquete HD: elige Clásico en OPCIONES para jugar ya"},
    {"err_hdpack_busy", "The HD pack is already being installed (is the game open?)",
     "Le pack HD est déjà en cours d'installation (le jeu est-il ouvert ?)",
     "Das HD-Paket wird schon installiert (ist das Spiel offen?)",
     "Il pacchetto HD è già in installazione (il gioco è aperto?)",
     "El paquete HD ya se está instalando (¿está abierto el juego?)"},
    {"err_hdpack_local", "The HD pack tool stopped: hd-pack.log in the game folder says why",
     "L'outil du pack HD s'est arrêté : la cause est indiquée dans le fichier hd-pack.log du dossier du jeu",
     "Das HD-Werkzeug ist abgebrochen – den Grund findest du in hd-pack.log im Spielordner",
     "Lo strumento del pacchetto HD si è interrotto: il motivo è in hd-pack.log nella cartella del gioco",
     "La herramienta del paquete HD se ha detenido: el motivo está en hd-pack.log, en la carpeta del juego"},
    {"err_build_start", "The build couldn't start", "La compilation n'a pas pu démarrer",
     "Der Build konnte nicht starten", "La compilazione non è potuta partire", "La compilación no pudo empezar"},
    {"err_build_rollback", "%s (to go back to the version before: update/rollback.sh)",
     "%s (pour revenir à la version précédente : update/rollback.sh)",
     "%s (zurück zur vorigen Version: update/rollback.sh)",
     "%s (per tornare alla versione precedente: update/rollback.sh)",
     "%s (para volver a la versión anterior: update/rollback.sh)"},
    {"err_update_space", "Not enough free space for the update: %s more are needed",
     "Pas assez d'espace libre pour la mise à jour : il faut encore %s",
     "Nicht genug freier Speicher für das Update: Es werden noch %s gebraucht",
     "Spazio libero insufficiente per l'aggiornamento: servono altri %s",
     "No hay espacio libre suficiente para la actualización: faltan %s"},
    {"size_mb", "%s MB", "%s Mo", "%s MB", "%s MB", "%s MB"},
    {"err_update_damaged", "The downloaded update was damaged: it will be downloaded again",
     "La mise à jour téléchargée était endommagée : elle sera téléchargée à nouveau",
     "Das heruntergeladene Update war beschädigt: Es wird neu heruntergeladen",
     "L'aggiornamento scaricato era danneggiato: verrà scaricato di nuovo",
     "La actualización descargada estaba dañada: se volverá a descargar"},
    {"err_rom_copy", "Your ROM couldn't be copied (%s)", "Votre ROM n'a pas pu être copiée (%s)",
     "Deine ROM konnte nicht kopiert werden (%s)", "Non è stato possibile copiare la tua ROM (%s)",
     "No se pudo copiar tu ROM (%s)"},
    {"err_play", "The game couldn't start (%s)", "Le jeu n'a pas pu démarrer (%s)",
     "Das Spiel konnte nicht starten (%s)", "Il gioco non è potuto partire (%s)",
     "El juego no pudo iniciarse (%s)"},
    {"err_settings", "settings.ini can't be written: your choice wasn't saved",
     "Impossible d'écrire settings.ini : votre choix n'a pas été enregistré",
     "settings.ini kann nicht geschrieben werden: Deine Wahl wurde nicht gespeichert",
     "Impossibile scrivere settings.ini: la tua scelta non è stata salvata",
     "No se puede escribir settings.ini: tu elección no se ha guardado"},
    {"err_settings_read", "settings.ini can't be read: the defaults are shown",
     "Impossible de lire settings.ini : les valeurs par défaut sont affichées",
     "settings.ini kann nicht gelesen werden: Die Standardwerte werden angezeigt",
     "Impossibile leggere settings.ini: sono mostrati i valori predefiniti",
     "No se puede leer settings.ini: se muestran los valores predeterminados"},
    {"err_picker", "No file window here (zenity or kdialog): put your ROM in the folder %s and press VERIFY",
     "Aucun sélecteur de fichiers (zenity ou kdialog) : mettez votre ROM dans le dossier %s, puis cliquez sur VÉRIFIER",
     "Keine Dateiauswahl verfügbar (zenity oder kdialog): Leg deine ROM in den Ordner %s und klick auf PRÜFEN",
     "Nessuna finestra di selezione file (zenity o kdialog): metti la ROM nella cartella %s e premi VERIFICA",
     "No hay selector de archivos (zenity o kdialog): pon tu ROM en la carpeta %s y pulsa VERIFICAR"},
    {"err_thread", "The launcher couldn't start its work: press VERIFY",
     "Le lanceur n'a pas pu lancer ses tâches : cliquez sur VÉRIFIER",
     "Der Launcher konnte seine Arbeit nicht starten: Klick auf PRÜFEN",
     "Il launcher non è riuscito ad avviare le operazioni: premi VERIFICA",
     "El lanzador no pudo iniciar sus tareas: pulsa VERIFICAR"},
    {"err_download", "Download failed: %s", "Échec du téléchargement : %s", "Download fehlgeschlagen: %s",
     "Download non riuscito: %s", "Error en la descarga: %s"},
    {"err_github", "GitHub didn't answer (are you online?)", "GitHub ne répond pas (êtes-vous en ligne ?)",
     "GitHub antwortet nicht (bist du online?)", "GitHub non risponde (sei online?)",
     "GitHub no responde (¿estás conectado?)"},
    {"keys_pad_help", "Click a cell to change its button; right-click or X clears it. Saved at once for the next game start",
     "Cliquez sur un bouton pour le changer ; clic droit ou X pour l'effacer. Enregistré aussitôt pour le prochain lancement",
     "Klicke auf eine Controller-Taste, um sie zu ändern; Rechtsklick oder X löscht sie. Wird sofort für den nächsten Spielstart gespeichert",
     "Clicca su una casella per cambiarla; clic destro o X la svuota. Le modifiche vengono salvate subito per il prossimo avvio del gioco",
     "Haz clic en una casilla para cambiarla; clic derecho o X la borra. Se guarda al instante para la próxima partida"},
    {"keys_pad_esc_cancels", "Esc cancels. A button used elsewhere swaps with this one",
     "Échap annule. Un bouton déjà utilisé ailleurs est échangé avec celui-ci",
     "Esc bricht ab. Eine schon belegte Controller-Taste wird mit dieser getauscht",
     "Esc annulla. Un pulsante già usato altrove viene scambiato con questo",
     "Esc cancela. Un botón usado en otro sitio se intercambia con este"},
    // The launcher's own ROM browser.
    {"roms_places", "Places", "Emplacements", "Orte", "Posizioni", "Lugares"},
    {"roms_place_rom", "The rom folder", "Le dossier rom", "Ordner „rom“", "La cartella rom", "La carpeta rom"},
    {"roms_place_home", "Home", "Dossier personnel", "Persönlicher Ordner", "Cartella Home", "Carpeta personal"},
    {"roms_place_downloads", "Downloads", "Téléchargements", "Downloads", "Scaricati", "Descargas"},
    {"roms_parent", "Parent folder", "Dossier parent", "Übergeordneter Ordner", "Cartella superiore",
     "Carpeta superior"},
    {"roms_empty", "No folders or ROMs here", "Aucun dossier ni ROM ici", "Hier gibt es keine Ordner und keine ROMs",
     "Nessuna cartella o ROM qui", "No hay carpetas ni ROM aquí"},
    {"roms_cant_open", "This folder can't be opened", "Impossible d'ouvrir ce dossier",
     "Dieser Ordner lässt sich nicht öffnen", "Impossibile aprire questa cartella", "No se puede abrir esta carpeta"},
    {"roms_more", "%s more not shown", "%s de plus non affichés", "%s weitere nicht angezeigt",
     "Altri %s non mostrati", "%s más sin mostrar"},
    {"roms_reading", "Reading %s…", "Lecture de %s…", "%s wird gelesen…", "Lettura di %s…",
     "Leyendo %s…"},
    {"roms_help", "Choose your ROM (.nds or .zip): click it, or press Return or A. Esc or B goes back",
     "Choisissez votre ROM (.nds ou .zip) : cliquez dessus, ou appuyez sur Entrée ou A. Échap ou B pour revenir",
     "Wähle deine ROM (.nds oder .zip): Klicke sie an oder drücke Eingabe oder A. Mit Esc oder B geht es zurück",
     "Scegli la tua ROM (.nds o .zip): cliccala o premi Invio o A. Esc o B per tornare indietro",
     "Elige tu ROM (.nds o .zip): haz clic en ella o pulsa Intro o A. Esc o B vuelve atrás"},
    {"Checking the ROM", "Checking the ROM", "Vérification de la ROM", "ROM wird geprüft", "Verifica della ROM",
     "Comprobando la ROM"},
    {"Checking your ROM", "Checking your ROM", "Vérification de votre ROM", "Deine ROM wird geprüft",
     "Verifica della tua ROM", "Comprobando tu ROM"},
    {"Extracting the game's code", "Extracting the game's code", "Extraction du code du jeu",
     "Code des Spiels wird extrahiert", "Estrazione del codice del gioco", "Extrayendo el código del juego"},
    {"Recompiling it to C (about a minute)", "Recompiling it to C (about a minute)",
     "Recompilation en C (environ une minute)", "Wird nach C rekompiliert (etwa eine Minute)",
     "Ricompilazione in C (circa un minuto)", "Recompilando a C (alrededor de un minuto)"},
    {"Compiling (the first time takes a while; later builds only redo what changed)",
     "Compiling (the first time takes a while; later builds only redo what changed)",
     "Compilation (longue la première fois ; ensuite, seules les modifications sont recompilées)",
     "Wird kompiliert (beim ersten Mal dauert es länger; danach wird nur Geändertes neu gebaut)",
     "Compilazione (la prima volta ci vuole un po'; poi si ricompila solo ciò che è cambiato)",
     "Compilando (la primera vez tarda un rato; después solo se rehace lo que ha cambiado)"},
    {"Putting the game folder together", "Putting the game folder together", "Assemblage du dossier du jeu",
     "Spielordner wird zusammengestellt", "Preparazione della cartella del gioco",
     "Preparando la carpeta del juego"},
    {"Installing the build tools (MSYS2, one time)", "Installing the build tools (MSYS2, one time)",
     "Installation des outils de compilation (MSYS2, une seule fois)",
     "Build-Werkzeuge werden installiert (MSYS2, einmalig)",
     "Installazione degli strumenti di compilazione (MSYS2, una volta sola)",
     "Instalando las herramientas de compilación (MSYS2, solo una vez)"},
    {"Checking the build tools", "Checking the build tools", "Vérification des outils de compilation",
     "Build-Werkzeuge werden geprüft", "Verifica degli strumenti di compilazione",
     "Comprobando las herramientas de compilación"},
    {"Checking the build tools (the first time may download some)",
     "Checking the build tools (the first time may download some)",
     "Vérification des outils de compilation (certains peuvent être téléchargés la première fois)",
     "Build-Werkzeuge werden geprüft (beim ersten Mal wird evtl. etwas heruntergeladen)",
     "Verifica degli strumenti di compilazione (la prima volta potrebbe scaricarne alcuni)",
     "Comprobando las herramientas de compilación (la primera vez puede descargar algunas)"},
    {"Done", "Done", "Terminé", "Fertig", "Fatto", "Hecho"},
    {"st_port_busy", "Another launcher is working on this port: waiting until it is done…",
     "Un autre lanceur travaille déjà sur ce portage : patientez jusqu'à ce qu'il ait terminé…",
     "Ein anderer Launcher arbeitet an diesem Port: Es wird gewartet, bis er fertig ist…",
     "Un altro launcher sta lavorando su questo port: in attesa che finisca…",
     "Otro lanzador está trabajando en este port: esperando a que termine…"},
    {"err_port_busy", "Another launcher is working on this port: try again once it is done",
     "Un autre lanceur travaille sur ce portage : réessayez quand il aura fini",
     "Ein anderer Launcher arbeitet an diesem Port: Versuch es noch mal, wenn er fertig ist",
     "Un altro launcher sta lavorando su questo port: riprova quando avrà finito",
     "Otro lanzador está trabajando en este port: vuelve a intentarlo cuando termine"},
    {"rom_too_big", "%s is larger than 512 MiB, more than any DS cartridge holds: it can't be your ROM",
     "%s dépasse 512 Mio, la taille maximale d'une cartouche DS : ce ne peut pas être votre ROM",
     "%s ist größer als 512 MiB, mehr als jedes DS-Modul fasst: Das kann nicht deine ROM sein",
     "%s supera i 512 MiB, la capienza massima di una cartuccia DS: non può essere la tua ROM",
     "%s ocupa más de 512 MiB, más de lo que cabe en un cartucho de DS: no puede ser tu ROM"},
    {"err_rom_path", "The path of that ROM is too long: move the file to a folder with a shorter path",
     "Le chemin de cette ROM est trop long : déplacez le fichier dans un dossier au chemin plus court",
     "Der Pfad dieser ROM ist zu lang: Verschieb die Datei in einen Ordner mit kürzerem Pfad",
     "Il percorso di questa ROM è troppo lungo: sposta il file in una cartella con un percorso più corto",
     "La ruta de esa ROM es demasiado larga: mueve el archivo a una carpeta con una ruta más corta"},
    // A ROM refused for what its header says: "%s" is the file's name, then
    // "<title> (<code>)", a region's word or the code. The region words fit
    // the one sentence of rom_region in each language.
    {"rom_not_ds", "%s is not a DS ROM", "%s n'est pas une ROM DS", "%s ist keine DS-ROM",
     "%s non è una ROM DS", "%s no es una ROM de DS"},
    {"rom_bad_name",
     "%s holds a ROM whose name can't be read back: unpack it yourself and choose the .nds file",
     "%s contient une ROM dont le nom est illisible : décompressez-le vous-même et choisissez le fichier .nds",
     "%s enthält eine ROM mit unlesbarem Namen: Entpack sie selbst und wähl die .nds-Datei",
     "%s contiene una ROM con un nome illeggibile: estraila tu e scegli il file .nds",
     "%s contiene una ROM con un nombre ilegible: descomprímelo tú y elige el archivo .nds"},
    {"rom_vanished", "%s is no longer there: choose your ROM again",
     "%s n'est plus là : choisissez de nouveau votre ROM", "%s ist nicht mehr da: Wähl deine ROM noch mal",
     "%s non c'è più: scegli di nuovo la tua ROM", "%s ya no está ahí: vuelve a elegir tu ROM"},
    {"err_rom_list", "%s is too large to be a list of ROMs: download the port again",
     "%s est trop grand pour être une liste de ROM : téléchargez de nouveau le portage",
     "%s ist zu groß für eine ROM-Liste: Lade den Port noch mal herunter",
     "%s è troppo grande per essere un elenco di ROM: scarica di nuovo il port",
     "%s es demasiado grande para ser una lista de ROM: vuelve a descargar el port"},
    {"rom_other_game", "%s is %s, not Lumarka", "%s est %s, et non Lumarka", "%s ist %s, nicht Lumarka",
     "%s è %s, non Lumarka", "%s es %s, no Lumarka"},
    {"rom_region", "%s is the %s version", "%s est la version %s", "%s ist die %s Version",
     "%s è la versione %s", "%s es la versión %s"},
    {"rom_region_other", "%s is the version for another region (%s)",
     "%s est la version d'une autre région (%s)", "%s ist die Version für eine andere Region (%s)",
     "%s è la versione per un'altra regione (%s)", "%s es la versión de otra región (%s)"},
    {"region_japanese", "Japanese", "japonaise", "japanische", "giapponese", "japonesa"},
    {"region_american", "American", "américaine", "amerikanische", "americana", "americana"},
    {"region_european", "European", "européenne", "europäische", "europea", "europea"},
    {"region_korean", "Korean", "coréenne", "koreanische", "coreana", "coreana"},
    {"region_chinese", "Chinese", "chinoise", "chinesische", "cinese", "china"},
    {"region_german", "German", "allemande", "deutsche", "tedesca", "alemana"},
    {"region_french", "French", "française", "französische", "francese", "francesa"},
    {"region_italian", "Italian", "italienne", "italienische", "italiana", "italiana"},
    {"region_spanish", "Spanish", "espagnole", "spanische", "spagnola", "española"},
    {"region_australian", "Australian", "australienne", "australische", "australiana", "australiana"},
    {"region_dutch", "Dutch", "néerlandaise", "niederländische", "olandese", "neerlandesa"},
    {"region_russian", "Russian", "russe", "russische", "russa", "rusa"},
    // The options row that puts the launcher in the desktop's applications
    // menu and takes it out again; the link names what a click does.
    {"app_menu", "Applications menu", "Menu des applications", "Anwendungsmenü", "Menu delle applicazioni",
     "Menú de aplicaciones"},
    {"app_menu_add", "Add ›", "Ajouter ›", "Hinzufügen ›", "Aggiungi ›", "Añadir ›"},
    {"app_menu_remove", "Remove ›", "Retirer ›", "Entfernen ›", "Rimuovi ›", "Quitar ›"},
    {"err_app_menu", "The applications menu entry couldn't be changed (%s)",
     "L'entrée du menu des applications n'a pas pu être modifiée (%s)",
     "Der Eintrag im Anwendungsmenü konnte nicht geändert werden (%s)",
     "Non è stato possibile modificare la voce nel menu delle applicazioni (%s)",
     "No se pudo cambiar la entrada del menú de aplicaciones (%s)"},
    // The messages' buttons, the build log panel, a link that will not open.
    {"open_folder", "Open the folder", "Ouvrir le dossier", "Ordner öffnen", "Apri la cartella",
     "Abrir la carpeta"},
    {"show_log", "Show the log", "Afficher le journal", "Protokoll anzeigen", "Mostra il registro",
     "Ver el registro"},
    {"log_title", "BUILD LOG", "JOURNAL DE COMPILATION", "BUILD-PROTOKOLL", "REGISTRO DI COMPILAZIONE",
     "REGISTRO DE COMPILACIÓN"},
    {"log_open_file", "Open the log file", "Ouvrir le fichier journal", "Protokolldatei öffnen",
     "Apri il file di registro", "Abrir el archivo de registro"},
    {"log_copy", "Copy", "Copier", "Kopieren", "Copia", "Copiar"},
    {"log_empty", "build/build.log is empty or missing", "build/build.log est vide ou absent",
     "build/build.log ist leer oder fehlt", "build/build.log è vuoto o mancante",
     "build/build.log está vacío o no existe"},
    {"err_open", "Nothing could open %s (is xdg-open installed?)",
     "Impossible d'ouvrir %s (xdg-open est-il installé ?)",
     "%s ließ sich nicht öffnen (ist xdg-open installiert?)",
     "Impossibile aprire %s (xdg-open è installato?)",
     "No se pudo abrir %s (¿está instalado xdg-open?)"},
    // The applications-menu entry's own texts, and what the note says of it.
    {"entry_name", "Lumarka Modern", "Lumarka Modern", "Lumarka Modern", "Lumarka Modern", "Lumarka Modern"},
    {"entry_generic", "Game launcher", "Lanceur de jeu", "Spiele-Launcher", "Launcher del gioco",
     "Lanzador del juego"},
    {"entry_comment", "Build, set up and play Lumarka Modern", "Créer, configurer et jouer à Lumarka Modern",
     "Lumarka Modern bauen, einrichten und spielen", "Crea, configura e gioca a Lumarka Modern",
     "Crea, configura y juega a Lumarka Modern"},
    {"app_menu_added", "Added to the applications menu", "Ajouté au menu des applications",
     "Zum Anwendungsmenü hinzugefügt", "Aggiunto al menu delle applicazioni", "Añadido al menú de aplicaciones"},
    {"app_menu_removed", "Removed from the applications menu", "Retiré du menu des applications",
     "Aus dem Anwendungsmenü entfernt", "Rimosso dal menu delle applicazioni", "Quitado del menú de aplicaciones"},
    {"err_app_menu_path",
     "The applications menu can't start the launcher from this folder: its path holds a %% sign, a control "
     "character or bytes that aren't text. Move the port to another folder",
     "Le menu des applications ne peut pas démarrer le lanceur depuis ce dossier : son chemin contient un "
     "signe %%, un caractère de contrôle ou des octets qui ne sont pas du texte. Déplacez le portage dans un "
     "autre dossier",
     "Das Anwendungsmenü kann den Launcher aus diesem Ordner nicht starten: Sein Pfad enthält ein %%-Zeichen, "
     "ein Steuerzeichen oder Bytes, die kein Text sind. Verschieb den Port in einen anderen Ordner",
     "Il menu delle applicazioni non può avviare il launcher da questa cartella: il suo percorso contiene un "
     "segno %%, un carattere di controllo o byte che non sono testo. Sposta il port in un'altra cartella",
     "El menú de aplicaciones no puede iniciar el lanzador desde esta carpeta: su ruta contiene un signo %%, "
     "un carácter de control o bytes que no son texto. Mueve el port a otra carpeta"},
    {"err_open_many", "Too many links are still opening: %s wasn't opened, try again in a moment",
     "Trop de liens sont encore en cours d'ouverture : %s n'a pas été ouvert, réessayez dans un instant",
     "Es werden noch zu viele Links geöffnet: %s wurde nicht geöffnet, versuch es gleich noch einmal",
     "Troppi link si stanno ancora aprendo: %s non è stato aperto, riprova tra un momento",
     "Todavía se están abriendo demasiados enlaces: %s no se abrió, inténtalo de nuevo en un momento"},
    // What a drop on the window or a chosen name that is no ROM file is.
    {"drop_not_file", "%s isn't a file on this computer: drop a ROM file (.nds or .zip) from a folder",
     "%s n'est pas un fichier de cet ordinateur : déposez un fichier de ROM (.nds ou .zip) depuis un dossier",
     "%s ist keine Datei auf diesem Computer: Zieh eine ROM-Datei (.nds oder .zip) aus einem Ordner hierher",
     "%s non è un file di questo computer: trascina qui un file ROM (.nds o .zip) da una cartella",
     "%s no es un archivo de este ordenador: arrastra aquí un archivo de ROM (.nds o .zip) desde una carpeta"},
    {"rom_is_folder", "%s is a folder: choose the ROM file inside it (.nds or .zip)",
     "%s est un dossier : choisissez le fichier de la ROM qu'il contient (.nds ou .zip)",
     "%s ist ein Ordner: Wähle die ROM-Datei darin (.nds oder .zip)",
     "%s è una cartella: scegli il file della ROM al suo interno (.nds o .zip)",
     "%s es una carpeta: elige el archivo de la ROM que contiene (.nds o .zip)"},
};
// tr_key and tr_has check an index against TEXT_ROWS and then read T, so the two counts must
// agree: a larger TEXT_ROWS would let them read past the table, a smaller one would hide the last
// rows from them. Adding or removing a row therefore means changing TEXT_ROWS too. Only the number
// of rows is compared here. A key entered twice, or a cell left out at the end of a row, still
// compiles; the left-out cell is null and lookup answers it with the English text.
static_assert(std::size(T) == TEXT_ROWS, "the text table has one row per key");

// ----------------------------------------------------------- module state --

// Current language, 1..5. Written by the main thread, read by both; atomic so
// a lookup racing a language change sees one language or the other.
static std::atomic<int> g_lang{1};

// ---------------------------------------------------------------- helpers --

static int cell_set(const char *cell) { return cell && cell[0]; }

// The text of key in language (1..5), or key itself when no row has it.
static const char *lookup(const char *key, int language) {
  // strcmp must not be given a null pointer, so a null key leaves before the search and comes back
  // as null. A caller of tr or tr_in that may pass null has to expect null in return; tr_fill and
  // text_copy both take such a result and read it as an empty text.
  if (!key) return key;
  for (const auto &row : T) {
    // The rows are searched from the top and compared byte for byte, so case, blanks and
    // punctuation all count: "Done" finds its row, while "done" or "Done " finds none and is
    // handed back as it came. The first match ends the search, so a second row with the same key
    // would not be reached. The cost is one walk over the table per lookup, and a key without a
    // row takes the full walk.
    if (strcmp(row[COL_KEY], key) != 0) continue;
    // The language number is used directly as the column, which works because column 0 holds the
    // key and languages start at 1. It must already be within 1..5: tr reads a number that
    // tr_set_language has limited, and tr_in limits its own. A cell that is null or empty falls
    // back to English, so a text not yet translated shows in English and not as a blank or as its
    // key. The English cell itself is returned unchecked, so each row needs one.
    return cell_set(row[language]) ? row[language] : row[COL_EN];
  }
  // The very pointer that came in is returned, not a copy. For a key with no row the result
  // therefore lives only as long as the caller's own buffer, while a text found in the table lasts
  // for the whole run. A caller that builds a key in a local array must copy the result before
  // that array goes away. This path also lets a file name or an unknown progress line go through
  // tr unchanged.
  return key;
}

// ------------------------------------------------------- public functions --

int lang_number(int language) { return language >= 1 && language <= 5 ? language : 1; }

// Relaxed order is enough because the language number is the only thing shared: the table is
// constant, so no other write has to become visible along with it. The number is read once per
// call, so one lookup stays within one language, but two calls in a row may straddle a change and
// answer in different languages. The result is the raw cell: a text with "%s" or "%d" in it still
// has to go through tr_fill.
const char *tr(const char *key) { return lookup(key, g_lang.load(std::memory_order_relaxed)); }

// Looks a text up in a stated language without reading or changing the current one, so it suits a
// text that must not follow the player's choice. A number outside 1..5 is taken as English:
// tr_in("play", 3) gives "SPIELEN", and tr_in("play", 9) gives "PLAY". An empty cell falls back to
// English here as well, so the result does not tell whether a translation exists; tr_has answers
// that.
const char *tr_in(const char *key, int language) { return lookup(key, lang_number(language)); }

// The number is limited to 1..5 before it is stored, and this is what allows tr to use the stored
// value as a column without a check of its own: 0 or 7 stores 1. Any new code that writes g_lang
// must keep to the same range. The store affects later lookups only. Texts already fetched or
// copied keep their old language, and nothing is told of the change here, so what is on screen has
// to be looked up again.
void tr_set_language(int language) { g_lang.store(lang_number(language), std::memory_order_relaxed); }

// Gives the key of a row by its position in the table, from 0 ("news") to TEXT_ROWS - 1, and null
// outside that range. A caller can thus walk the keys by counting up from 0 until null comes back,
// and pass each index on to tr_has. Positions shift when rows are inserted, so an index is good
// for such a walk but not for being stored; the key is the lasting name of a text.
const char *tr_key(int index) { return index >= 0 && index < TEXT_ROWS ? T[index][COL_KEY] : nullptr; }

// Tells whether a row has its own text in a language, without the English fallback of lookup. That
// makes a gap in the translations visible, which tr and tr_in cover up. Unlike tr_in, it does not
// turn a wrong language number into English: tr_has(0, 9) is 0, although tr_in("news", 9) gives
// "NEWS".
int tr_has(int index, int language) {
  // Both numbers are checked before the table is read, since either one out of range would reach
  // outside T. Language 0 needs refusing for another reason: it is a valid column, but the one
  // with the key, so it would answer yes for a text that is no translation.
  if (index < 0 || index >= TEXT_ROWS || language < 1 || language > 5) return 0;
  // A null cell, from a row with too few entries, and an empty one both count as missing, by the
  // same test that lookup uses. The answer here is therefore 0 in exactly the cases where lookup
  // would go to the English column. The result is 1 or 0.
  return cell_set(T[index][language]);
}

// Copies a text into an array of size bytes, cut to size - 1 and terminated, with a null src read
// as empty. The limit counts bytes, not characters: an "É" in these UTF-8 texts takes two. The
// caller is not told that a text was cut. src must not lie inside dst, because snprintf does not
// allow its source and its target to overlap.
void text_copy(char *dst, size_t size, const char *src) {
  // With size 0 there is no room even for the terminator, so dst is left alone and may be null.
  // For every other size dst ends up as a terminated string, which callers can rely on without
  // looking at a result.
  if (size == 0) return;
  // The text goes in as an argument of "%s" and not as the format itself, so any "%" in it is
  // copied as it stands. This matters because many table texts contain "%s": "HD pack: %s" arrives
  // unchanged, ready for tr_fill, where as a format it would make snprintf read an argument that
  // was not passed. With size 5, "RETRY" becomes "RETR" and the terminator.
  snprintf(dst, size, "%s", src ? src : "");
}

// Puts a and b into the places marked in frame, left to right, and writes the result to dst, cut
// to size - 1 bytes and terminated. Nothing is translated here: the caller passes the frame and
// the arguments through tr first where that is wanted. Arguments are matched by order alone, so
// each translation of a frame must name them in the same order as the English one. For "%s is %s,
// not Lumarka" with "a.nds" and "X (Y)" the result is "a.nds is X (Y), not Lumarka".
void tr_fill(char *dst, size_t size, const char *frame, const char *a, const char *b) {
  // This has to come before anything else, because the terminator at the end is written without a
  // further check: with size 0, even dst[0] would lie outside the array.
  if (size == 0) return;
  // Both arguments are texts, also for a "%d" place, so a number has to be turned into digits by
  // the caller. Either may be null, which reads as empty when its turn comes.
  const char *args[2] = {a, b};
  // Index of the argument that the next "%s" or "%d" takes. It moves on for these two only, not
  // for "%%", and stops at 2, so args is not read past its end however many places a frame has.
  int next = 0;
  // Count of bytes written so far and the place of the next one. It stays at or below size - 1
  // throughout, which is what makes the final write of the terminator fit.
  size_t n = 0;
  // Every byte of the result goes through here, from the frame as well as from the arguments, so
  // the size limit stands in one place. It captures by reference because it must advance the n of
  // the function and not a copy. A new branch in the loop should write through it too and not to
  // dst directly.
  auto put = [&](char c) {
    // One place is kept back for the terminator. With size 4, bytes go to positions 0, 1 and 2; at
    // n = 3 the test 3 + 1 < 4 fails and position 3 stays free. Once the array is full, further
    // bytes are dropped without a sign, while the loops run on to the end of their texts with no
    // effect on dst.
    if (n + 1 < size) dst[n++] = c;
  };
  // A null frame reads as empty and gives an empty result. Going byte by byte works for the
  // accented texts too: in UTF-8 the bytes of a character outside ASCII are all 0x80 or above, so
  // none of them can be mistaken for "%". The branches for two-character marks advance s once
  // themselves, and the loop adds the other step.
  for (const char *s = frame ? frame : ""; *s; s++) {
    // Looking at s[1] stays within the string, since after a "%" at the very end it is the
    // terminator, which matches no mark. "%s" and "%d" are treated alike: "HD pack (%d/%d)" with
    // "2" and "5" gives "HD pack (2/5)". Only these exact pairs count. Widths and other printf
    // forms are not known here, so "%02d" would be shown as it is and take no argument.
    if (s[0] == '%' && (s[1] == 's' || s[1] == 'd')) {
      // A third mark and any after it find no argument left and disappear from the result: "%s,
      // %s, %s" with "x" and "y" gives "x, y, ". A frame with fewer marks than arguments is fine
      // as well; the ones left over are not used.
      const char *arg = next < 2 ? args[next++] : nullptr;
      // The argument is copied without being searched for marks, so a "%" in a file name stays as
      // it is: a file called "50%s.nds" appears under that name and does not swallow the next
      // argument. A null argument adds nothing, though its place in the frame is still used up.
      // Neither an argument nor the frame may lie inside dst, which is being written while they
      // are read.
      for (const char *p = arg ? arg : ""; *p; p++) put(*p);
      // Steps over the letter of the mark; the loop's own step then goes past it. Without this the
      // letter would be printed after the argument, and "Update %s" with "v2" would read "Update
      // v2s".
      s++;
    } else if (s[0] == '%' && s[1] == '%') {
      // "%%" in a frame stands for one percent sign, as in printf. The text of err_app_menu_path
      // relies on this: its "%%" turns into "%" only here, so that text has to pass through
      // tr_fill even though it takes no argument. Shown straight from tr it would have both signs.
      put('%');
      // The second "%" has to be skipped along with the first, or the next round would take it for
      // the start of a new mark. "%%s" would then use up an argument, where it now gives the plain
      // characters "%s".
      s++;
    } else {
      // Takes ordinary bytes and also a "%" that starts no known pair, so such a sign in a frame
      // is shown and not lost: "100% ready" and "100%" both come out unchanged. A literal "%"
      // directly before an "s" or a "d" has to be written "%%" in the frame.
      put(*s);
    }
  }
  // Reached on every path with size above 0, with n between 0 and size - 1. It ends a text that
  // was cut as well as one that fitted, and turns a result without a single byte into an empty
  // string, so no old content of dst shows through.
  dst[n] = 0;
}
