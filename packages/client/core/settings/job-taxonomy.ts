import { z } from 'zod'
import { asBoolean, asMember, asNumber, asText, asTextList, isRecord } from '~/core/records/normalizers'

export const KEYWORD_CATEGORIES = ['remote-location', 'hybrid-location', 'requirement', 'technology', 'genre', 'platform', 'role'] as const
export type KeywordCategory = (typeof KEYWORD_CATEGORIES)[number]
export const STUDIO_TYPES = ['AAA', 'Indie', 'Mobile', 'VR/AR', 'Platform', 'Esports', 'Unknown'] as const
export type StudioType = (typeof STUDIO_TYPES)[number]

export interface TaxonomyKeyword {
  id: string
  category: KeywordCategory
  label: string
  synonyms: string[]
  sortOrder: number
  enabled: boolean
}
export interface StudioRule {
  id: string
  studioType: StudioType
  keyword: string
  sortOrder: number
  enabled: boolean
}
export interface JobTaxonomy {
  keywords: TaxonomyKeyword[]
  studioRules: StudioRule[]
}

const DEFAULT_KEYWORDS: Record<KeywordCategory, string[]> = {
  'remote-location': ['remote', 'work from home', 'wfh', 'anywhere'],
  'hybrid-location': ['hybrid'],
  requirement: ['C++', 'C#', 'Unity', 'Unreal Engine', 'Python', 'Java', 'JavaScript', 'Graphics Programming', 'Game Design', 'Level Design', '3D Modeling', 'Animation', 'UI/UX', 'Networking', 'Multiplayer', 'AI Programming'],
  technology: ['Unity', 'Unreal Engine', 'Godot', 'CryEngine', 'Blender', 'Maya', '3ds Max', 'Substance Painter', 'ZBrush', 'Photoshop', 'Git', 'Perforce', 'Jira', 'C++', 'C#', 'Python', 'Lua', 'DirectX', 'OpenGL', 'Vulkan', 'Metal', 'AWS', 'Azure', 'Docker', 'Kubernetes'],
  genre: ['RPG', 'FPS', 'MMORPG', 'MOBA', 'Battle Royale', 'Strategy', 'Simulation', 'Sports', 'Racing', 'Horror', 'Platformer', 'Puzzle'],
  platform: ['PC', 'Console', 'Mobile', 'PlayStation', 'Xbox', 'Switch', 'Steam', 'VR', 'AR', 'Web'],
  role: [
    'Game Designer', 'Level Designer', 'Systems Designer', 'Narrative Designer', 'Quest Designer', 'Combat Designer', 'Economy Designer', 'UI/UX Designer',
    'Gameplay Programmer', 'Engine Programmer', 'Graphics Programmer', 'AI Programmer', 'Network Programmer', 'Tools Programmer', 'Build Engineer',
    'Technical Artist', 'Concept Artist', '3D Modeler', 'Animator', 'VFX Artist', 'Environment Artist', 'Character Artist', 'Texture Artist',
    'Sound Designer', 'Music Composer', 'Audio Engineer', 'Producer', 'Associate Producer', 'Executive Producer', 'QA Tester', 'QA Lead',
    'QA Automation Engineer', 'Community Manager', 'DevOps Engineer', 'Data Analyst', 'Live Ops Manager', 'Monetization Designer',
    'Localization Specialist', 'Art Director', 'Creative Director', 'Technical Director', 'Game Director', 'Studio Head', 'Project Manager',
  ],
}

const DEFAULT_STUDIO_RULES: Partial<Record<StudioType, string[]>> = {
  AAA: [
    'riot', 'epic', 'blizzard', 'electronic arts', 'ea', 'activision', 'ubisoft', 'rockstar', 'bungie', 'naughty dog', 'insomniac', 'respawn',
    'guerrilla', 'treyarch', 'sledgehammer', 'infinity ward', '2k', 'square enix', 'obsidian', 'gearbox', 'playground games', 'sucker punch',
    'arkane', 'machinegames', 'machine games', 'cd projekt', 'wargaming', 'mojang', 'firaxis', 'avalanche', 'amplitude', 'cloud imperium',
    'cloud chamber', 'netflix games', 'lightspeed', 'striking distance', 'bandai namco', 'capcom', 'sega', 'konami', 'take-two', 'take two',
    'bethesda', 'larian', 'double fine', 'second dinner', 'archetype entertainment',
  ],
  Mobile: ['supercell', 'zynga', 'king', 'jam city', 'wildlife', 'playq', 'voodoo', 'niantic', 'pokemon', 'demiurge'],
  'VR/AR': ['meta', 'oculus'],
  Platform: ['valve', 'unity', 'unreal', 'nvidia', 'roblox', 'discord'],
  Esports: ['esl', 'faceit', 'hitmarker'],
}

function slug(text: string, keep: RegExp): string {
  return text.toLowerCase().replace(/\s+/g, '-').replace(keep, '')
}

export const DEFAULT_TAXONOMY: JobTaxonomy = {
  keywords: KEYWORD_CATEGORIES.flatMap((category) =>
    DEFAULT_KEYWORDS[category].map((label, n) => ({
      id: `${category}:${n}:${slug(label, /[^a-z0-9#+:/-]/g)}`,
      category,
      label,
      synonyms: [],
      sortOrder: n,
      enabled: true,
    })),
  ),
  studioRules: STUDIO_TYPES.flatMap((studioType) =>
    (DEFAULT_STUDIO_RULES[studioType] ?? []).map((keyword, n) => ({
      id: `${studioType}:${n}:${slug(keyword, /[^a-z0-9/-]/g)}`,
      studioType,
      keyword,
      sortOrder: n,
      enabled: true,
    })),
  ),
}

export function normalizeJobTaxonomy(value: unknown): JobTaxonomy {
  const given = isRecord(value) ? value : {}
  const list = (items: unknown) => (Array.isArray(items) ? items : undefined)
  const keywords = list(given.keywords)
    ?.map((item, index) => ({ item, index }))
    .filter(({ item }) => isRecord(item))
    .map(({ item, index }) => {
      const entry = item as Record<string, unknown>
      return {
        id: asText(entry.id) ?? `keyword-${index}`,
        category: asMember(entry.category, KEYWORD_CATEGORIES) ?? 'technology',
        label: asText(entry.label) ?? '',
        synonyms: asTextList(entry.synonyms).filter((synonym) => synonym.trim()),
        sortOrder: asNumber(entry.sortOrder) ?? index,
        enabled: asBoolean(entry.enabled) ?? true,
      }
    })
  const studioRules = list(given.studioRules)
    ?.map((item, index) => ({ item, index }))
    .filter(({ item }) => isRecord(item))
    .map(({ item, index }) => {
      const entry = item as Record<string, unknown>
      return {
        id: asText(entry.id) ?? `studio-rule-${index}`,
        studioType: asMember(entry.studioType, STUDIO_TYPES) ?? 'Indie',
        keyword: asText(entry.keyword) ?? '',
        sortOrder: asNumber(entry.sortOrder) ?? index,
        enabled: asBoolean(entry.enabled) ?? true,
      }
    })
  return { keywords: keywords ?? DEFAULT_TAXONOMY.keywords, studioRules: studioRules ?? DEFAULT_TAXONOMY.studioRules }
}

const nonEmpty = z.string().trim().min(1)
const sortOrder = z.number().int().min(0)

export const taxonomyKeywordsSchema = z.array(
  z.object({
    id: nonEmpty,
    category: z.enum(KEYWORD_CATEGORIES),
    label: nonEmpty,
    synonyms: z.array(nonEmpty).default([]),
    sortOrder,
    enabled: z.boolean().default(true),
  }),
)
export const studioRulesSchema = z.array(
  z.object({ id: nonEmpty, studioType: z.enum(STUDIO_TYPES), keyword: nonEmpty, sortOrder, enabled: z.boolean().default(true) }),
)
