import type { ResumeRecord, ResumeTemplate } from '../resume-record'

export type HeaderStyle = 'left-aligned' | 'centered' | 'banner'
export type SkillsLayout = '2-column' | 'inline-tags' | 'grouped'

interface TemplateLayout {
  header: HeaderStyle
  skills: SkillsLayout
}

// The same header and skills layouts the exported PDF and DOCX documents use.
const LAYOUTS: Record<ResumeTemplate, TemplateLayout> = {
  modern: { header: 'left-aligned', skills: '2-column' },
  classic: { header: 'left-aligned', skills: '2-column' },
  creative: { header: 'centered', skills: 'inline-tags' },
  minimal: { header: 'left-aligned', skills: 'inline-tags' },
  'google-xyz': { header: 'left-aligned', skills: 'inline-tags' },
  gaming: { header: 'banner', skills: 'grouped' },
  executive: { header: 'centered', skills: '2-column' },
  technical: { header: 'left-aligned', skills: 'grouped' },
}

export function templateLayout(template: ResumeTemplate): TemplateLayout {
  return LAYOUTS[template] ?? LAYOUTS.modern
}

/** Technical, soft and gaming skills, in that order. */
export function displaySkills(resume: ResumeRecord): string[] {
  const skills = resume.skills
  return skills ? [...skills.technical, ...skills.soft, ...skills.gaming] : []
}

export function hasGamingExperience(resume: ResumeRecord): boolean {
  const gaming = resume.gamingExperience
  return Boolean(gaming?.gameEngines?.trim() || gaming?.genres?.trim() || gaming?.shippedTitles?.trim())
}

/** Shipped titles are typed as one text separated by semicolons. */
export function shippedTitleList(text: string | undefined): string[] {
  return (text ?? '')
    .split(';')
    .map((title) => title.trim())
    .filter((title) => title.length > 0)
}
