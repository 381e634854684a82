// The machine makers' published thread charts, by palette number.
import type { Thread } from './design';

function palette(brand: string, rows: string): Thread[] {
  return rows.split('|').map((row) => {
    const [name, code, hex] = row.split(';') as [string, string, string];
    if (name === '') return { rgb: { r: 0, g: 0, b: 0 } };
    const v = parseInt(hex, 16);
    return { rgb: { r: v >> 16, g: (v >> 8) & 255, b: v & 255 }, code, name, brand };
  });
}

/** Brand "Husqvarna Viking / Pfaff"; numbers wrap round. */
export const HUS_PALETTE: readonly Thread[] = palette(
  'Husqvarna Viking / Pfaff',
  'Black;026;000000|Blue;005;0000E7|Green;002;00C600|Red;014;FF0000|Purple;008;840084|Yellow;020;FFFF00' +
    '|Grey;024;848484|Light Blue;006;8484E7|Light Green;003;00FF84|Orange;017;FF7B31|Pink;011;FF8CA5|Brow' +
    'n;028;845200|White;022;FFFFFF|Dark Blue;004;000084|Dark Green;001;008400|Dark Red;013;7B0000|Light R' +
    'ed;015;FF6384|Dark Purple;007;522952|Light Purple;009;FF00FF|Dark Yellow;019;FFDE00|Light Yellow;021' +
    ';FFFF9C|Dark Grey;025;525252|Light Grey;023;D6D6D6|Dark Orange;016;FF5208|Light Orange;018;FF9C5A|Da' +
    'rk Pink;010;FF52B5|Light Pink;012;FFC6DE|Dark Brown;027;523100|Light Brown;029;B5A584',
);

/** Brand "Janome"; entry 0 means no thread. */
export const JEF_PALETTE: readonly Thread[] = palette(
  'Janome',
  ';;|Black;002;000000|White;001;FFFFFF|Yellow;204;FFFF17|Orange;203;FF6600|Olive Green;219;2F5933|Gree' +
    'n;226;237336|Sky;217;65C2C8|Purple;208;AB5A96|Pink;201;F669A0|Red;225;FF0000|Brown;214;B1704E|Blue;2' +
    '07;0B2F84|Gold;003;E4C35D|Dark Brown;205;481A05|Pale Violet;209;AC9CC7|Pale Yellow;210;FCF294|Pale P' +
    'ink;211;F999B7|Peach;212;FAB381|Beige;213;C9A480|Wine Red;215;970533|Pale Sky;216;A0B8CC|Yellow Gree' +
    'n;218;7FC21C|Silver Gray;220;E5E5E5|Gray;221;889B9B|Pale Aqua;227;98D6BD|Baby Blue;228;B2E1E3|Powder' +
    ' Blue;229;368BA0|Bright Blue;230;4F83AB|Slate Blue;231;386A91|Navy Blue;232;071650|Salmon Pink;233;F' +
    '999A2|Coral;234;F9676B|Burnt Orange;235;E3311F|Cinnamon;236;E2A188|Umber;237;B59474|Blond;238;E4CF99' +
    '|Sunflower;239;FFCB00|Orchid Pink;240;E1ADD4|Peony Purple;241;C3007E|Burgundy;242;80004B|Royal Purpl' +
    'e;243;540571|Cardinal Red;244;B10525|Opal Green;245;CAE0C0|Moss Green;246;899856|Meadow Green;247;5C' +
    '941A|Dark Green;248;003114|Aquamarine;249;5DAE94|Emerald Green;250;4CBF8F|Peacock Green;251;007772|D' +
    'ark Gray;252;595B61|Ivory White;253;FFFFF2|Hazel;254;B15818|Toast;255;CB8A07|Salmon;256;986C80|Cocoa' +
    ' Brown;257;98692D|Sienna;258;4D3419|Sepia;259;4C330B|Dark Sepia;260;33200A|Violet Blue;261;523A97|Bl' +
    'ue Ink;262;0D217E|Sola Blue;263;1E77AC|Green Dust;264;B2DD53|Crimson;265;F33689|Floral Pink;266;DE64' +
    '9E|Wine;267;984161|Olive Drab;268;4C5612|Meadow;269;4C881F|Mustard;270;E4DE79|Yellow Ocher;271;CB8A1' +
    'A|Old Gold;272;CBA21C|Honey Dew;273;FF9805|Tangerine;274;FCB257|Canary Yellow;275;FFE505|Vermilion;2' +
    '02;F0331F|Bright Green;206;1A842D|Ocean Blue;222;386CAE|Beige Gray;223;E3C4B4|Bamboo;224;E3AC81',
);

/** Brand "Brother"; entry 0 means no thread. */
export const PEC_PALETTE: readonly Thread[] = palette(
  'Brother',
  ';;|Prussian Blue;1;0E1F7C|Blue;2;0A55A3|Teal Green;3;008777|Cornflower Blue;4;4B6BAF|Red;5;ED171F|Re' +
    'ddish Brown;6;D15C00|Magenta;7;913697|Light Lilac;8;E49ACB|Lilac;9;915FAC|Mint Green;10;9ED67D|Deep ' +
    'Gold;11;E8A900|Orange;12;FEBA35|Yellow;13;FFFF00|Lime Green;14;70BC1F|Brass;15;BA9800|Silver;16;A8A8' +
    'A8|Russet Brown;17;7D6F00|Cream Brown;18;FFFFB3|Pewter;19;4F5556|Black;20;000000|Ultramarine;21;0B3D' +
    '91|Royal Purple;22;770176|Dark Gray;23;293133|Dark Brown;24;2A1301|Deep Rose;25;F64A8A|Light Brown;2' +
    '6;B27624|Salmon Pink;27;FCBBC5|Vermilion;28;FE370F|White;29;F0F0F0|Violet;30;6A1C8A|Seacrest;31;A8DD' +
    'C4|Sky Blue;32;2584BB|Pumpkin;33;FEB343|Cream Yellow;34;FFF36B|Khaki;35;D0A660|Clay Brown;36;D15400|' +
    'Leaf Green;37;66BA49|Peacock Blue;38;134A46|Gray;39;878787|Warm Gray;40;D8CCC6|Dark Olive;41;435607|' +
    'Flesh Pink;42;FDD9DE|Pink;43;F993BC|Deep Green;44;003822|Lavender;45;B2AFD4|Wisteria Violet;46;686AB' +
    '0|Beige;47;EFE3B9|Carmine;48;F73866|Amber Red;49;B54B64|Olive Green;50;132B1A|Dark Fuchsia;51;C70156' +
    '|Tangerine;52;FE9E32|Light Blue;53;A8DEEB|Emerald Green;54;00673E|Purple;55;4E2990|Moss Green;56;2F7' +
    'E20|Flesh Pink;57;FFCCCC|Harvest Gold;58;FFD911|Electric Blue;59;095BA6|Lemon Yellow;60;F0F970|Fresh' +
    ' Green;61;E3F35B|Orange;62;FF9900|Cream Yellow;63;FFF08D|Applique;64;FFC8C8',
);

/** A palette number looked up modulo the palette's length. */
export const paletteEntry = (palette: readonly Thread[], n: number): { index: number; thread: Thread } => {
  const index = ((n % palette.length) + palette.length) % palette.length;
  return { index, thread: palette[index]! };
};
